# SPDX-License-Identifier: GPL-3.0-or-later
# Writes sonvira-cli's manual page with its STEPS section in the order and with the steps of
# `sonvira-cli --help`, which come from the command table: a step keeps its hand-written entry
# when the page has one (an entry describes the steps its .TP heading names), and a step without
# one gets its help text and a usage line, so that a new command needs no edit of the page.
# usage: awk -f man_steps.awk HELP_TEXT PAGE_SOURCE > PAGE
function roff(text) {
  gsub(/\\/, "\\e", text)
  gsub(/-/, "\\-", text)
  return text
}
function step(head) {
  sub(/ +$/, "", head)
  word[nsteps] = head; sub(/ .*/, "", word[nsteps])
  params[nsteps] = substr(head, length(word[nsteps]) + 2)
  index_of[word[nsteps]] = nsteps
}
function sentence(text) {
  text = toupper(substr(text, 1, 1)) substr(text, 2)
  if (text ~ /^[.']/) text = "\\&" text
  return text ~ /[.!?]$/ ? text : text "."
}
function generated(i,    out) {
  out = ".TP\n" (params[i] == "" ? ".B " roff(word[i]) : ".BI " roff(word[i]) " \" " roff(params[i]) "\"")
  out = out "\n" roff(sentence(help[i])) "\n.RS 4\n.EX\nsonvira\\-cli in.wav " roff(word[i])
  if (params[i] != "") out = out " \\fI" roff(params[i]) "\\fP"
  return out " saveas out.wav\n.EE\n.RE\n"
}
# The step words an entry's heading names: ".BI compress \" F\" \"\\fR, \\fPexpand \" F".
function covers(b, heading,    n, t, k) {
  gsub(/\\-/, "-", heading)
  gsub(/\\f[RPBI]/, " ", heading)
  gsub(/[",]/, " ", heading)
  n = split(heading, t, " ")
  for (k = 2; k <= n; k++)
    if (t[k] in index_of && !(t[k] in entry_of)) { entry_of[t[k]] = b; named[b]++ }
}
function emit_steps(    i, b) {
  if (nblocks > 0 && blocks[0] != "") printf "%s", blocks[0]
  for (i = 1; i <= nsteps; i++) {
    if (!(word[i] in entry_of)) { printf "%s", generated(i); continue }
    b = entry_of[word[i]]
    if (!(b in done)) { printf "%s", blocks[b]; done[b] = 1 }
  }
  for (b = 1; b <= nblocks; b++)
    if (!named[b]) { print "man_steps.awk: an entry under STEPS names no step of --help: " heading_of[b] > "/dev/stderr"; failed = 1 }
}

FNR == NR {
  if ($0 == "Steps:") { in_help = 1; next }
  if (!in_help) next
  if ($0 == "") { in_help = 0; next }
  # "  WORD PARAMS" padded to column 26 and the help, or a longer head alone on its line.
  if ($0 ~ /^  [a-z]/) {
    nsteps++; line = $0
    step(substr($0, 3, 24)); help[nsteps] = substr($0, 27)
  } else if (nsteps > 0 && $0 ~ /^                          [^ ]/) {
    delete index_of[word[nsteps]]
    step(substr(line, 3)); help[nsteps] = substr($0, 27)
  }
  next
}
$0 == ".SH STEPS" { print; in_steps = 1; nblocks = 0; blocks[0] = ""; next }
in_steps && /^\.SH / { emit_steps(); in_steps = 0 }
in_steps {
  if ($0 == ".TP") { nblocks++; blocks[nblocks] = ""; want_heading = 1 }
  else if (want_heading) { heading_of[nblocks] = $0; covers(nblocks, $0); want_heading = 0 }
  blocks[nblocks] = blocks[nblocks] $0 "\n"
  next
}
{ print }
END {
  if (nsteps == 0) { print "man_steps.awk: no steps in the help text" > "/dev/stderr"; exit 1 }
  if (failed) exit 1
}
