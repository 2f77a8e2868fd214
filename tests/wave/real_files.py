#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""WAV files from the programs that write them (sox, ffmpeg, libsndfile's tools, Python's wave
module, espeak-ng), made at test time, plus a few tiny files for what no tool writes. Each row
says what sonvira-cli must make of its file: the format and length it loads, a CRC-32 of the
loaded samples (16-bit little-endian), and the note it prints, or the reason it refuses it.

Every file that loads is also saved with `saveas`; Python's wave module and sox must read the
saved file and agree with each other and with the samples the editor held. A file that loads
without a note or a conversion must save byte for byte as it was read.

The files of 24 and 32 bits and float are also checked as they are held: `print samples` must
give the values the file stores, as read here and by sox (integers) or ffmpeg (floats); saved
with no edit they come back byte for byte, and after an Amplify of their middle every other
sample, the fmt chunk and the order of the chunks are as they were.

usage: real_files.py --cli PATH [--keep DIR] [--record]
       real_files.py --make DIR        (only writes the files, e.g. to seed the fuzz target)
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TINY = os.path.join(HERE, "files")
sys.path.insert(0, os.path.join(HERE, "..", "cli"))
import sample_formats as fmts  # noqa: E402

SOX = "sox -q -D -n -r {rate} -c {ch} {enc} {out} synth {dur} sine 440"
FF = "ffmpeg -loglevel error -y -f lavfi -i sine=f=440:d={dur}:r={rate} -ac {ch} {enc} {out}"
SRC = "sox -q -D -n -r 22050 -c {ch} -b 16 {src} synth 0.03 sine 440"
SF = SRC + " && sndfile-convert {enc} {src} {out}"

# name, command ({out} the file, {src} a scratch file), then the expectation:
#   ("loads", channels, rate, bits, length, crc32, note or "")   note: a text the notes must hold
#   ("holds", channels, rate, format, length, note or "")  the held values alone (see check_held)
#   ("refused", reason)
ROWS = [
    # sox
    ("sox_pcm16_mono", SOX.format(rate=8000, ch=1, enc="-b 16", dur=0.05, out="{out}"),
     ("loads", 1, 8000, 16, 400, 0x74D00BA1, "")),
    ("sox_pcm16_stereo", SOX.format(rate=44100, ch=2, enc="-b 16", dur=0.02, out="{out}"),
     ("loads", 2, 44100, 16, 1764, 0xB7201670, "")),
    ("sox_u8_mono_odd", SOX.format(rate=11025, ch=1, enc="-b 8 -e unsigned", dur="221s", out="{out}"),
     ("loads", 1, 11025, 8, 51, 0x913F2DB4, "")),
    ("sox_u8_stereo", SOX.format(rate=8000, ch=2, enc="-b 8 -e unsigned", dur=0.02, out="{out}"),
     ("loads", 2, 8000, 8, 320, 0xF5717819, "")),
    ("sox_s24", SOX.format(rate=48000, ch=1, enc="-b 24", dur=0.01, out="{out}"),
     ("loads", 1, 48000, 16, 480, 0x9F8C64CD, "converted from 24-bit samples")),
    ("sox_s32", SOX.format(rate=48000, ch=2, enc="-b 32 -e signed", dur=0.01, out="{out}"),
     ("loads", 2, 48000, 16, 960, 0x54E51A82, "converted from 32-bit samples")),
    ("sox_f32", SOX.format(rate=44100, ch=1, enc="-b 32 -e float", dur=0.01, out="{out}"),
     ("loads", 1, 44100, 16, 441, 0x5CDBD84E, "converted from 32-bit float samples")),
    ("sox_f64", SOX.format(rate=44100, ch=1, enc="-b 64 -e float", dur=0.01, out="{out}"),
     ("loads", 1, 44100, 16, 441, 0x5CDBD84E, "converted from 64-bit float samples")),
    ("sox_alaw", SOX.format(rate=8000, ch=1, enc="-e a-law", dur=0.05, out="{out}"),
     ("loads", 1, 8000, 16, 400, 0xD554807E, "converted from A-law samples")),
    ("sox_ulaw", SOX.format(rate=8000, ch=1, enc="-e u-law", dur=0.05, out="{out}"),
     ("loads", 1, 8000, 16, 400, 0x2A757320, "converted from mu-law samples")),
    ("sox_4ch_extensible", SOX.format(rate=8000, ch=4, enc="-b 16", dur=0.01, out="{out}"),
     ("loads", 4, 8000, 16, 320, 0xD328264B, "")),
    ("sox_6ch_s24", SOX.format(rate=48000, ch=6, enc="-b 24", dur=0.005, out="{out}"),
     ("loads", 6, 48000, 16, 1440, 0x33D25641, "converted from 24-bit samples")),
    # No writer here makes 20 valid bits in 24: sox's extensible file, its valid bits set to 20
    # and the 4 bits below them cleared.
    ("sox_s24_valid20", "valid20:" + SOX.format(rate=44100, ch=2, enc="-b 24", dur=0.01, out="{out}"),
     ("holds", 2, 44100, "int 24", 882, "")),
    ("sox_pipe", "sox -q -D -n -r 8000 -b 16 -e signed -t raw - synth 0.125 sine 440"
     " | sox -q -t raw -r 8000 -e signed -b 16 -c 1 - -t wav - | cat > {out}",
     ("loads", 1, 8000, 16, 1000, 0xF7ABC365, "the sizes in the header do not match the file")),
    ("sox_ima_adpcm", SOX.format(rate=8000, ch=1, enc="-e ima-adpcm", dur=0.05, out="{out}"),
     ("refused", "the file uses compressed format 0x0011 (IMA ADPCM), which is not supported")),
    ("sox_ms_adpcm", SOX.format(rate=8000, ch=1, enc="-e ms-adpcm", dur=0.05, out="{out}"),
     ("refused", "the file uses compressed format 0x0002 (Microsoft ADPCM), which is not supported")),
    ("sox_gsm", SOX.format(rate=8000, ch=1, enc="-e gsm-full-rate", dur=0.05, out="{out}"),
     ("refused", "the file uses compressed format 0x0031 (GSM 6.10), which is not supported")),
    ("sox_aiff", SOX.format(rate=8000, ch=1, enc="-b 16 -t aiff", dur=0.01, out="{out}"),
     ("refused", "the file is not a WAV file (it does not start with RIFF)")),
    ("sox_w64", SOX.format(rate=8000, ch=1, enc="-b 16 -t w64", dur=0.01, out="{out}"),
     ("refused", "the file is not a WAV file (it does not start with RIFF)")),
    # ffmpeg
    ("ff_pcm16_mono", FF.format(dur=0.02, rate=44100, ch=1, enc="-c:a pcm_s16le", out="{out}"),
     ("loads", 1, 44100, 16, 882, 0x0ED84204, "")),
    ("ff_pcm16_stereo_48k", FF.format(dur=0.02, rate=48000, ch=2, enc="-c:a pcm_s16le", out="{out}"),
     ("loads", 2, 48000, 16, 1920, 0x45E1F25D, "")),
    ("ff_pcm16_stereo_96k", FF.format(dur=0.01, rate=96000, ch=2, enc="-c:a pcm_s16le", out="{out}"),
     ("loads", 2, 96000, 16, 1920, 0x3781BAFE, "")),
    ("ff_pcm16_6ch", FF.format(dur=0.01, rate=48000, ch=6, enc="-c:a pcm_s16le", out="{out}"),
     ("loads", 6, 48000, 16, 2880, 0xA4D31F52, "")),
    ("ff_pcm16_8ch", FF.format(dur=0.01, rate=44100, ch=8, enc="-c:a pcm_s16le", out="{out}"),
     ("loads", 8, 44100, 16, 3528, 0xEB3F173A, "")),
    ("ff_u8", FF.format(dur=0.02, rate=22050, ch=1, enc="-c:a pcm_u8", out="{out}"),
     ("loads", 1, 22050, 8, 441, 0xA927DAFF, "")),
    ("ff_u8_96k_extensible", FF.format(dur=0.01, rate=96000, ch=1, enc="-c:a pcm_u8", out="{out}"),
     ("loads", 1, 96000, 8, 960, 0xAE3B20AC, "")),
    ("ff_s24", FF.format(dur=0.01, rate=44100, ch=1, enc="-c:a pcm_s24le", out="{out}"),
     ("loads", 1, 44100, 16, 441, 0x6FF5F260, "converted from 24-bit samples")),
    ("ff_s24_stereo_96k", FF.format(dur=0.01, rate=96000, ch=2, enc="-c:a pcm_s24le", out="{out}"),
     ("loads", 2, 96000, 16, 1920, 0x0B26D3C4, "converted from 24-bit samples")),
    ("ff_s32", FF.format(dur=0.01, rate=44100, ch=1, enc="-c:a pcm_s32le", out="{out}"),
     ("loads", 1, 44100, 16, 441, 0x6FF5F260, "converted from 32-bit samples")),
    ("ff_f32", FF.format(dur=0.01, rate=44100, ch=2, enc="-c:a pcm_f32le", out="{out}"),
     ("loads", 2, 44100, 16, 882, 0x048FF071, "converted from 32-bit float samples")),
    ("ff_f64", FF.format(dur=0.01, rate=44100, ch=1, enc="-c:a pcm_f64le", out="{out}"),
     ("loads", 1, 44100, 16, 441, 0x6FF5F260, "converted from 64-bit float samples")),
    ("ff_alaw", FF.format(dur=0.02, rate=8000, ch=1, enc="-c:a pcm_alaw", out="{out}"),
     ("loads", 1, 8000, 16, 160, 0x0F365462, "converted from A-law samples")),
    ("ff_mulaw", FF.format(dur=0.02, rate=8000, ch=1, enc="-c:a pcm_mulaw", out="{out}"),
     ("loads", 1, 8000, 16, 160, 0xB016D5E8, "converted from mu-law samples")),
    ("ff_pipe", FF.format(dur=0.02, rate=8000, ch=1, enc="-c:a pcm_s16le -f wav", out="- > {out}"),
     ("loads", 1, 8000, 16, 160, 0x5FC93367, "the sizes in the header do not match the file")),
    ("ff_rf64", FF.format(dur=0.02, rate=8000, ch=2, enc="-c:a pcm_s16le -rf64 always", out="{out}"),
     ("loads", 2, 8000, 16, 320, 0x62720015, "an RF64 file")),
    ("ff_junk_before_fmt", FF.format(dur=0.02, rate=8000, ch=1, enc="-c:a pcm_s16le -rf64 auto", out="{out}"),
     ("loads", 1, 8000, 16, 160, 0x5FC93367, "")),
    ("ff_metadata", FF.format(dur=0.02, rate=8000, ch=1,
                              enc="-c:a pcm_s16le -metadata title=Title -metadata artist=Artist", out="{out}"),
     ("loads", 1, 8000, 16, 160, 0x5FC93367, "")),
    ("ff_bext", FF.format(dur=0.02, rate=8000, ch=1, enc="-c:a pcm_s16le -write_bext 1 -metadata description=Hi",
                          out="{out}"),
     ("loads", 1, 8000, 16, 160, 0x5FC93367, "")),
    ("ff_peak_after_data", FF.format(dur=0.05, rate=8000, ch=1, enc="-c:a pcm_s16le -write_peak on", out="{out}"),
     ("loads", 1, 8000, 16, 400, 0x5BA1598D, "")),
    ("ff_peak_only", FF.format(dur=0.05, rate=8000, ch=1, enc="-c:a pcm_s16le -write_peak only", out="{out}"),
     ("refused", "the file has no data chunk")),
    ("ff_cut_short", FF.format(dur=0.02, rate=8000, ch=2, enc="-c:a pcm_s16le", out="{src}")
     + " && head -c 301 {src} > {out}",
     ("loads", 2, 8000, 16, 110, 0xB8FA0994, "the sizes in the header do not match the file")),
    ("ff_trailing_bytes", FF.format(dur=0.02, rate=8000, ch=1, enc="-c:a pcm_s16le", out="{src}")
     + " && cat {src} > {out} && printf 'garbage' >> {out}",
     ("loads", 1, 8000, 16, 160, 0x5FC93367, "7 bytes after the end of the RIFF chunk were ignored")),
    ("ff_adpcm_ms", FF.format(dur=0.05, rate=8000, ch=1, enc="-c:a adpcm_ms", out="{out}"),
     ("refused", "the file uses compressed format 0x0002 (Microsoft ADPCM), which is not supported")),
    ("ff_adpcm_ima", FF.format(dur=0.05, rate=8000, ch=1, enc="-c:a adpcm_ima_wav", out="{out}"),
     ("refused", "the file uses compressed format 0x0011 (IMA ADPCM), which is not supported")),
    ("ff_adpcm_yamaha", FF.format(dur=0.05, rate=8000, ch=1, enc="-c:a adpcm_yamaha", out="{out}"),
     ("refused", "the file uses compressed format 0x0020 (Yamaha ADPCM), which is not supported")),
    ("ff_g726", FF.format(dur=0.05, rate=8000, ch=1, enc="-c:a g726", out="{out}"),
     ("refused", "the file uses compressed format 0x0045 (G.726 ADPCM), which is not supported")),
    ("ff_mp3", FF.format(dur=0.1, rate=44100, ch=1, enc="-c:a libmp3lame", out="{out}"),
     ("refused", "the file uses compressed format 0x0055 (MP3), which is not supported")),
    # libsndfile
    ("sf_pcm16", SF.format(ch=1, enc="-pcm16", src="{src}", out="{out}"),
     ("loads", 1, 22050, 16, 661, 0x9FECF644, "")),
    ("sf_pcmu8", SF.format(ch=1, enc="-pcmu8", src="{src}", out="{out}"),
     ("loads", 1, 22050, 8, 661, 0xDFF95712, "")),
    ("sf_pcm24", SF.format(ch=2, enc="-pcm24", src="{src}", out="{out}"),
     ("loads", 2, 22050, 16, 1322, 0x0024A4E9, "converted from 24-bit samples")),
    ("sf_pcm32", SF.format(ch=1, enc="-pcm32", src="{src}", out="{out}"),
     ("loads", 1, 22050, 16, 661, 0x9FECF644, "converted from 32-bit samples")),
    ("sf_float32", SF.format(ch=1, enc="-float32", src="{src}", out="{out}"),
     ("loads", 1, 22050, 16, 661, 0xBA11B596, "converted from 32-bit float samples")),
    ("sf_float64", SF.format(ch=1, enc="-float64", src="{src}", out="{out}"),
     ("loads", 1, 22050, 16, 661, 0xBA11B596, "converted from 64-bit float samples")),
    ("sf_alaw", SF.format(ch=1, enc="-alaw", src="{src}", out="{out}"),
     ("loads", 1, 22050, 16, 661, 0x9644719B, "converted from A-law samples")),
    ("sf_ulaw", SF.format(ch=1, enc="-ulaw", src="{src}", out="{out}"),
     ("loads", 1, 22050, 16, 661, 0x80B89361, "converted from mu-law samples")),
    ("sf_4ch", SF.format(ch=4, enc="-pcm16", src="{src}", out="{out}"),
     ("loads", 4, 22050, 16, 2644, 0x19044A08, "")),
    ("sf_rf64", SF.format(ch=1, enc="-pcm16", src="{src}", out="{src}.rf64") + " && mv {src}.rf64 {out}",
     ("loads", 1, 22050, 16, 661, 0x9FECF644, "an RF64 file")),
    ("sf_title_artist_after_data", SRC.format(ch=1, src="{src}")
     + " && sndfile-metadata-set --str-title 'A title' --str-artist 'An artist' {src} {out}",
     ("loads", 1, 22050, 16, 661, 0x9FECF644, "")),
    ("sf_ima_adpcm", SF.format(ch=1, enc="-ima-adpcm", src="{src}", out="{out}"),
     ("refused", "the file uses compressed format 0x0011 (IMA ADPCM), which is not supported")),
    ("sf_ms_adpcm", SF.format(ch=1, enc="-ms-adpcm", src="{src}", out="{out}"),
     ("refused", "the file uses compressed format 0x0002 (Microsoft ADPCM), which is not supported")),
    ("sf_gsm610", SF.format(ch=1, enc="-gsm610", src="{src}", out="{out}"),
     ("refused", "the file uses compressed format 0x0031 (GSM 6.10), which is not supported")),
    # Python's wave module
    ("py_pcm16_mono", "python:2:1:16000:101", ("loads", 1, 16000, 16, 101, 0x08478DA3, "")),
    ("py_pcm8_stereo_odd", "python:1:2:8000:51", ("loads", 2, 8000, 8, 102, 0x564531E8, "")),
    ("py_pcm24", "python:3:1:44100:64", ("loads", 1, 44100, 16, 64, 0x77AB637E, "converted from 24-bit samples")),
    ("py_pcm32", "python:4:2:44100:32", ("loads", 2, 44100, 16, 64, 0x77AB637E, "converted from 32-bit samples")),
    # espeak-ng
    ("espeak_file", "espeak-ng -w {out} 'Sonvira'", ("loads", 1, 22050, 16, 19473, 0x9B2CC356, "")),
    ("espeak_stdout", "espeak-ng --stdout 'Sonvira' > {out}",
     ("loads", 1, 22050, 16, 19473, 0x9B2CC356, "the sizes in the header do not match the file")),
    # What no tool writes: tiny files kept in tests/wave/files.
    ("tiny_claims_2gib", "copy", ("loads", 1, 44100, 16, 8, 0x5EB156FD, "the sizes in the header do not match the file")),
    ("made_float_past_full_scale", "made:float", ("holds", 2, 8000, "float 32", 10, "")),
    ("tiny_float_specials", "copy", ("loads", 1, 44100, 16, 6, 0xC2FDDCD9, "converted from 32-bit float samples")),
    ("tiny_odd_data_no_pad", "copy", ("loads", 1, 8000, 8, 3, 0xF4CCCF11, "lacks its pad byte")),
    ("tiny_data_before_fmt", "copy", ("refused", "the file has no fmt chunk before its samples")),
    ("tiny_no_data", "copy", ("refused", "the file has no data chunk")),
    ("tiny_no_channels", "copy", ("refused", "the file has no channels")),
    ("tiny_40000_channels", "copy", ("refused", "the file has 40000 channels; at most 32767 are supported")),
    ("tiny_pcm12", "copy", ("refused", "PCM samples of 12 bits are not supported")),
    ("tiny_unknown_subformat", "copy", ("refused", "the file uses an unknown extensible sub-format")),
    ("tiny_not_wave", "copy", ("refused", "the file is a RIFF file but not a WAV file")),
]

# The chunks of the saved file, for files that have some around the samples: kept in their
# order; RF64's ds64 becomes JUNK; a file converted as it is read (A-law, mu-law, 64-bit float)
# writes the chunks from before its samples after them, without fmt's companions fact and ds64;
# one converted by `convert` keeps them in place, its fmt chunk rewritten.
KEPT = {
    "ff_junk_before_fmt": ["JUNK", "fmt ", "LIST", "data"],
    "ff_bext": ["fmt ", "bext", "LIST", "data"],
    "ff_peak_after_data": ["fmt ", "LIST", "data", "levl"],
    "ff_rf64": ["JUNK", "fmt ", "LIST", "data"],
    "ff_s24": ["fmt ", "LIST", "data"],
    "ff_alaw": ["fmt ", "data", "LIST"],
    "sf_float32": ["fmt ", "fact", "PEAK", "data"],
    "sf_rf64": ["JUNK", "fmt ", "data"],
    "sf_title_artist_after_data": ["fmt ", "data", "LIST"],
    "tiny_odd_data_no_pad": ["fmt ", "data", "LIST"],
}


def chunks(b):
    """(id, bytes) of every chunk of a well-formed file, pad bytes left out."""
    out, p = [], 12
    while p + 8 <= len(b):
        size = struct.unpack("<I", b[p + 4:p + 8])[0]
        out.append((b[p:p + 4].decode("latin1"), b[p:p + 8 + size]))
        p += 8 + size + (size & 1)
    return out


def write_python_wave(path, width, channels, rate, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames * channels):
            v = (i * 7919) % 251 - 125  # a sawtooth-like pattern through the whole range
            if width == 1:
                data.append((v + 128) & 0xFF)
            else:
                data += (v << (8 * width - 8)).to_bytes(width, "little", signed=True)
        w.writeframes(bytes(data))


def make(name, command, folder):
    out = os.path.join(folder, name + ".wav")
    src = os.path.join(folder, name + ".src.wav")
    if command == "copy":
        shutil.copyfile(os.path.join(TINY, name + ".wav"), out)
    elif command == "made:float":
        # Past full scale both ways, a subnormal, a negative zero, the largest float.
        values = [1.5, -2.0, 2.0 ** -149, -0.0, 3.4028234663852886e38, -1.0, fmts.f32(0.1), 1000.0, 0.0, -7.25]
        with open(out, "wb") as f:
            f.write(fmts.wav_bytes(fmts.pack(values, fmts.FLOAT32), 2, 8000, fmts.FLOAT32))
    elif command.startswith("valid20:"):
        subprocess.run(command[len("valid20:"):].format(out=src), shell=True, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(src, "rb") as f:
            b = bytearray(f.read())
        fmt_at = b.find(b"fmt ") + 8
        assert struct.unpack("<H", b[fmt_at:fmt_at + 2])[0] == 0xFFFE
        b[fmt_at + 18:fmt_at + 20] = struct.pack("<H", 20)
        at = b.find(b"data") + 8
        for i in range(at, at + struct.unpack("<I", b[at - 4:at])[0] - 2, 3):
            b[i] &= 0xF0
        with open(out, "wb") as f:
            f.write(bytes(b))
    elif command.startswith("python:"):
        _, width, channels, rate, frames = command.split(":")
        write_python_wave(out, int(width), int(channels), int(rate), int(frames))
    else:
        # The writers' own warnings (a rate GSM does not know, a pipe that cannot seek) are theirs.
        subprocess.run(command.format(out=out, src=src), shell=True, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    if os.path.exists(src):
        os.remove(src)
    return out


def run_cli(cli, *args):
    return subprocess.run([cli, *args], capture_output=True, text=True)


def crc16(samples):
    return zlib.crc32(struct.pack("<%dh" % len(samples), *samples))


def read_with_wave(path):
    """None when the module does not know the extensible fmt chunk (before Python 3.12)."""
    try:
        with wave.open(path, "rb") as w:
            return w.getnchannels(), w.getsampwidth(), w.getframerate(), w.readframes(w.getnframes())
    except wave.Error as e:
        if "65534" in str(e):
            return None
        raise


def read_with_sox(path, width):
    enc = ["-e", "unsigned"] if width == 1 else ["-e", "signed"]
    r = subprocess.run(["sox", "-q", "-D", path, "-t", "raw", "-b", str(8 * width), *enc, "-"],
                       capture_output=True, check=True)
    return r.stdout


def check_row(cli, name, path, expect, workdir, failures, record):
    def fail(text):
        failures.append("%s: %s" % (name, text))

    # The checks below are of the 16-bit reading: a wider file held as it is is converted to 16
    # bits first, which gives what that reading gives.
    held = run_cli(cli, path, "print", "format").stdout.strip()
    wide = {"int 24": "24-bit", "int 32": "32-bit", "float 32": "32-bit float"}
    to16 = ["convert", "int16"] if held in wide else []
    r = run_cli(cli, path, *to16, "print", "info", "print", "samples")
    notes = [line[len("note: "):].replace(" to 32-bit float", " to 16-bit")
             for line in r.stderr.splitlines() if line.startswith("note: ")]
    if held in wide and not any(n.startswith("converted from") for n in notes):
        notes.insert(0, "converted from %s samples to 16-bit" % wide[held])
    if expect[0] == "refused":
        want = "Invalid File: " + expect[1] + "\n"
        if r.returncode != 1 or r.stderr != want or r.stdout:
            fail("expected refusal %r, got status %d, stderr %r" % (want, r.returncode, r.stderr))
        return ("refused", expect[1])
    if r.returncode != 0:
        fail("refused: %s" % r.stderr.strip())
        return None
    lines = r.stdout.splitlines()
    info = dict(line.split(" ", 1) for line in lines[:5])
    samples = [int(v) for v in lines[5:]]
    got = ("loads", int(info["channels"]), int(info["rate"]), int(info["bits"]), len(samples), crc16(samples),
           "; ".join(notes))
    if record:
        print('%-28s ("loads", %d, %d, %d, %d, 0x%08X, %r)' % ((name,) + got[1:]))
    _, channels, rate, bits, length, crc, note = expect
    if got[1:4] != (channels, rate, bits):
        fail("format %s, expected %s" % (got[1:4], (channels, rate, bits)))
    if length and got[4] != length:
        fail("length %d, expected %d" % (got[4], length))
    if crc and got[5] != crc:
        fail("checksum 0x%08X, expected 0x%08X" % (got[5], crc))
    if (note == "") != (not notes) or (note and not any(note in n for n in notes)):
        fail("notes %r, expected %r" % (notes, note))
    if len(samples) % channels:
        fail("%d samples are no whole number of %d-channel frames" % (len(samples), channels))
    # sox's own reading of the file: the same 16-bit samples, or within one step where it rounds
    # a finer encoding its own way. 8-bit files differ by the mean the editor takes off.
    if bits == 16 and not name.startswith("tiny_"):
        raw = read_with_sox(path, 2)
        theirs = struct.unpack("<%dh" % (len(raw) // 2), raw)
        exact = not any(k in note for k in ("24-bit", "32-bit", "float"))
        if len(theirs) != len(samples):
            fail("sox reads %d samples, the editor %d" % (len(theirs), len(samples)))
        elif any(abs(a - b) > (0 if exact else 1) for a, b in zip(theirs, samples)):
            fail("sox reads other samples than the editor")

    # Saved elsewhere: plain PCM that Python's wave module and sox read alike, holding what the
    # editor held; unconverted, unrepaired files come back byte for byte.
    saved = os.path.join(workdir, name + ".saved.wav")
    s = run_cli(cli, path, *to16, "saveas", saved)
    if s.returncode != 0:
        fail("saveas failed: %s" % s.stderr.strip())
        return got
    width = bits // 8
    with open(path, "rb") as f:
        original = f.read()
    if width == 2:
        held = struct.pack("<%dh" % len(samples), *samples)
    else:
        # No edit: every 8-bit sample saves as the byte it was read from.
        at = original.find(b"data") + 8
        held = original[at:at + len(samples)]
    by_wave = read_with_wave(saved)
    if by_wave is not None:
        ch, w, fr, frames = by_wave
        if (ch, w * 8, fr) != (channels, bits, rate):
            fail("the wave module reads %s" % ((ch, w * 8, fr),))
        if frames != held:
            fail("the wave module reads other samples than the editor held")
    if read_with_sox(saved, width) != held:
        fail("sox reads other samples than the editor held")
    with open(saved, "rb") as f:
        written = f.read()
    if not notes and written != original:
        fail("saved without an edit, the file changed")
    if struct.unpack("<I", written[4:8])[0] != len(written) - 8:
        fail("the saved RIFF size is not the file's length - 8")
    if name in KEPT:
        kept = [cid for cid, _ in chunks(written)]
        if kept != KEPT[name]:
            fail("saved chunks %s, expected %s" % (kept, KEPT[name]))
        # After an edit: every chunk but the samples as before, the samples without the deleted frames.
        edited = os.path.join(workdir, name + ".edited.wav")
        e = run_cli(cli, path, *to16, "select", "1", str(2 * channels), "delete", "saveas", edited)
        with open(edited, "rb") as f:
            after = f.read()
        if e.returncode != 0 or struct.unpack("<I", after[4:8])[0] != len(after) - 8:
            fail("saved after an edit: %s" % e.stderr.strip())
        else:
            before_edit, after_edit = chunks(written), chunks(after)
            for (cid, a), (cid2, b) in zip(before_edit, after_edit):
                # fact counts the frames: the deleted ones leave it lower.
                if cid == "fact":
                    if len(a) != len(b) or struct.unpack("<I", b[8:12])[0] != struct.unpack("<I", a[8:12])[0] - 2:
                        fail("the fact chunk does not count the frames left")
                elif cid != cid2 or (cid != "data" and a != b) or (cid == "data" and a[8 + 2 * width * channels:] != b[8:]):
                    fail("the %s chunk changed with an edit of the samples" % cid)
    return got


def file_values(blob):
    """The format a file names and its values as the editor holds them, read here: integers
    sign-extended from their container, floats as stored, doubles rounded to single."""
    (kind, bits), _ = fmts.file_format(blob)
    data = dict(chunks(blob))["data"][8:]
    if (kind, bits) == ("float", 64):
        return fmts.FLOAT32, [fmts.f32(x) for x in struct.unpack("<%dd" % (len(data) // 8), data)]
    return (kind, bits), fmts.unpack(data, (kind, bits))


def same_values(a, b):
    return len(a) == len(b) and all(x == y or (x != x and y != y) for x, y in zip(a, b))


def number(word):
    try:
        return int(word)
    except ValueError:
        return fmts.f32(float(word))


def read_by_tool(path, fmt):
    """The values sox (integers, as 32-bit) or ffmpeg (floats, and the integers of fewer valid
    bits than their container, which sox does not read) reads from the file."""
    def ffmpeg(codec):
        return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", codec[4:], "-c:a", codec, "-"],
                              capture_output=True, check=True).stdout
    if fmts.is_float(fmt):
        return fmts.unpack(ffmpeg("pcm_f32le"), fmt)
    try:
        raw = read_with_sox(path, 4)
    except subprocess.CalledProcessError:
        raw = ffmpeg("pcm_s32le")
    return [v >> (32 - fmt[1]) for v in fmts.unpack(raw, fmts.INT32)]


def check_held(cli, name, path, expect, workdir, fail):
    _, channels, rate, fmt_line, length, note = expect
    r = run_cli(cli, path, "print", "info", "print", "format", "print", "samples")
    notes = [line[len("note: "):] for line in r.stderr.splitlines() if line.startswith("note: ")]
    if r.returncode != 0:
        return fail("refused: %s" % r.stderr.strip())
    lines = r.stdout.splitlines()
    info = dict(line.split(" ", 1) for line in lines[:5])
    samples = [number(w) for w in lines[6:]]
    fmt = fmts.NAMES[fmt_line.replace(" ", "")]
    got = (int(info["channels"]), int(info["rate"]), int(info["bits"]), lines[5], int(info["length"]))
    if got != (channels, rate, fmt[1], fmt_line, length):
        fail("channels, rate, bits, format, length %s, expected %s" % (got, (channels, rate, fmt[1], fmt_line, length)))
    if (note == "") != (not notes) or (note and not any(note in n for n in notes)):
        fail("notes %r, expected %r" % (notes, note))
    with open(path, "rb") as f:
        original = f.read()
    _, theirs = file_values(original)
    if not same_values(samples, theirs):
        fail("print samples differs from the values of the file")
    if not note and not same_values(read_by_tool(path, fmt), theirs):
        fail("%s reads other values than this test" % ("ffmpeg" if fmts.is_float(fmt) else "sox"))

    # The waveform, the FFT plot and the spectrum take each value as the 16-bit reading gives
    # it: they equal those of the file converted to 16 bits (the labels aside). NaN and infinity
    # are skipped by the views, unlike their 16-bit values.
    if all(v == v and abs(v) != float("inf") for v in theirs):
        pictures = ["print", "views", "print", "spectrum", "select", "1", str(min(length, 64)), "fft", "print", "views"]
        views = [[w for w in run_cli(cli, path, *first, *pictures).stdout.splitlines() if not w.startswith("label ")]
                 for first in ([], ["convert", "int16"])]
        if views[0] != views[1] or not views[0]:
            fail("the views and the spectrum differ from those of the file converted to 16 bits")

    saved = os.path.join(workdir, name + ".saved.wav")
    s = run_cli(cli, path, "saveas", saved)
    with open(saved, "rb") as f:
        written = f.read()
    if s.returncode != 0:
        return fail("saveas failed: %s" % s.stderr.strip())
    if not note and written != original:
        fail("saved without an edit, the file changed")
    if file_values(written) != (fmt, theirs) and not same_values(file_values(written)[1], theirs):
        fail("saved as %s, other values" % (file_values(written)[0],))

    # Amplify by 2 over the middle third (a product that does not fit an integer leaves its
    # sample), and a delete of the first two frames: the fmt chunk, the order of the chunks and
    # the bytes of every sample neither touched stay as they were.
    frames, width = length // channels, fmt[1] // 8
    first, last = frames // 3 * channels + 1, 2 * frames // 3 * channels
    lo, hi = fmts.bounds(fmt) if not fmts.is_float(fmt) else (None, None)
    twice = [fmts.f32(2 * v) if fmts.is_float(fmt) else 2 * v if lo <= 2 * v <= hi else v
             for v in theirs[first - 1:last]]
    old = dict(chunks(written))["data"][8:]
    edits = [
        ("amplify", ["select", str(first), str(last), "amplify", "2"], theirs[:first - 1] + twice + theirs[last:],
         [((0, (first - 1) * width), (0, (first - 1) * width)), ((last * width, None), (last * width, None))]),
        ("delete", ["select", "1", str(2 * channels), "delete"], theirs[2 * channels:],
         [((0, None), (2 * channels * width, None))]),
    ]
    for what, steps, want, kept in edits:
        edited = os.path.join(workdir, "%s.%s.wav" % (name, what))
        e = run_cli(cli, saved, *steps, "saveas", edited)
        if e.returncode != 0:
            fail("%s and save failed: %s" % (what, e.stderr.strip()))
            continue
        with open(edited, "rb") as f:
            before, now = chunks(written), chunks(f.read())
        if [c for c, _ in before] != [c for c, _ in now] or dict(before)["fmt "] != dict(now)["fmt "]:
            fail("chunks %s after %s, %s before" % ([c for c, _ in now], what, [c for c, _ in before]))
        data = dict(now)["data"][8:]
        if any(data[a:b] != old[c:d] for (a, b), (c, d) in kept):
            fail("%s changed bytes of the samples it did not touch" % what)
        if not same_values(fmts.unpack(data, fmt), want):
            fail("%s gave other values" % what)


def held_expectation(path, expect):
    """What check_held expects of a row's file that is held wider than 16 bits, or None: the
    format its fmt chunk names (64-bit float held as 32-bit, with its note)."""
    with open(path, "rb") as f:
        named = fmts.file_format(f.read())
    if expect[0] != "loads" or named is None or named[0] in (fmts.INT16, fmts.UINT8):
        return None
    f64 = named[0] == ("float", 64)
    fmt = fmts.FLOAT32 if f64 else named[0]
    return ("holds", expect[1], expect[2], fmts.line(fmt), expect[4],
            "converted from 64-bit float samples" if f64 else "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli")
    ap.add_argument("--keep")
    ap.add_argument("--make")
    ap.add_argument("--record", action="store_true")
    a = ap.parse_args()
    if a.make:
        os.makedirs(a.make, exist_ok=True)
        for name, command, _ in ROWS:
            make(name, command, a.make)
        return 0
    workdir = a.keep or tempfile.mkdtemp(prefix="sonvira-real-")
    os.makedirs(workdir, exist_ok=True)
    failures = []
    try:
        for name, command, expect in ROWS:
            try:
                path = make(name, command, workdir)
            except subprocess.CalledProcessError as e:
                failures.append("%s: the writer failed: %s" % (name, e))
                continue
            fail = lambda t, n=name: failures.append("%s: %s" % (n, t))
            if expect[0] != "holds":
                check_row(a.cli, name, path, expect, workdir, failures, a.record)
            held = expect if expect[0] == "holds" else held_expectation(path, expect)
            if held:
                check_held(a.cli, name, path, held, workdir, fail)
    finally:
        if not a.keep:
            shutil.rmtree(workdir, ignore_errors=True)
    for f in failures:
        print("FAIL", f)
    print("%d files, %d failures" % (len(ROWS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
