<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>sonvira::AnalyserWindow</name>
    <message>
        <source>Spectrum Analysis</source>
        <translation>Spektrumanalyse</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation>Logarithmisch</translation>
    </message>
    <message>
        <source>&amp;Export as CSV...</source>
        <translation>Als CSV &amp;exportieren...</translation>
    </message>
    <message>
        <source>&amp;Frame size:</source>
        <translation>&amp;Blockgröße:</translation>
    </message>
    <message>
        <source>&amp;Channel:</source>
        <translation>&amp;Kanal:</translation>
    </message>
    <message>
        <source>&amp;Axis:</source>
        <translation>&amp;Achse:</translation>
    </message>
    <message>
        <source>Mixed</source>
        <translation>Gemischt</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Kanal %1</translation>
    </message>
    <message>
        <source>No file is open.</source>
        <translation>Keine Datei geöffnet.</translation>
    </message>
    <message>
        <source>Whole file</source>
        <translation>Ganze Datei</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>CSV Files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Cannot write &apos;%1&apos;: %2</source>
        <translation>Kann „%1“ nicht schreiben: %2</translation>
    </message>
    <message>
        <source>The number of samples in each transform</source>
        <translation>Die Zahl der Abtastwerte jeder Transformation</translation>
    </message>
    <message>
        <source>The channel the spectrum is taken of</source>
        <translation>Der Kanal, dessen Spektrum gezeigt wird</translation>
    </message>
    <message>
        <source>How the frequency axis is drawn</source>
        <translation>Wie die Frequenzachse gezeichnet wird</translation>
    </message>
    <message>
        <source>Writes the spectrum to a CSV file</source>
        <translation>Schreibt das Spektrum in eine CSV-Datei</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Spektrum</translation>
    </message>
    <message>
        <source>The level of each frequency of the selection, in dBFS</source>
        <translation>Der Pegel jeder Frequenz der Auswahl, in dBFS</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>Messwert</translation>
    </message>
    <message>
        <source>The frequency and level under the pointer</source>
        <translation>Frequenz und Pegel unter dem Zeiger</translation>
    </message>
    <message>
        <source>Analysed range</source>
        <translation>Analysierter Bereich</translation>
    </message>
    <message>
        <source>What the spectrum was taken of</source>
        <translation>Wovon das Spektrum genommen wurde</translation>
    </message>
    <message>
        <source>%1, %2 (%3 frames of %4 averaged)</source>
        <translation>%1, %2 (%3 Blöcke zu je %4 gemittelt)</translation>
    </message>
</context>
<context>
    <name>sonvira::CommandLine</name>
    <message>
        <source>usage: sonvira [FILE]

Starts the Sonvira sound editor; with FILE (a PCM WAV file) it opens FILE as
File &gt; Open does. A file it cannot read is reported and the window starts empty.

  -h, --help     shows this help and exits
  --version      shows the version and exits
  --             ends the options (for a FILE whose name starts with &apos;-&apos;)

Qt&apos;s own options (-platform, -style, -reverse ...) are accepted as well.
</source>
        <translation>Aufruf: sonvira [DATEI]

Startet den Sonvira-Klangeditor; mit DATEI (einer PCM-WAV-Datei) öffnet er DATEI so,
wie es Datei &gt; Öffnen tut. Eine Datei, die er nicht lesen kann, wird gemeldet, und das
Fenster startet leer.

  -h, --help     zeigt diese Hilfe und beendet sich
  --version      zeigt die Version und beendet sich
  --             beendet die Optionen (für eine DATEI, deren Name mit „-“ beginnt)

Qts eigene Optionen (-platform, -style, -reverse ...) werden ebenfalls angenommen.
</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>die Option „%1“ braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>only one FILE can be opened</source>
        <translation>nur eine DATEI kann geöffnet werden</translation>
    </message>
    <message>
        <source>sonvira: %1
usage: sonvira [FILE]   (see sonvira --help)
</source>
        <translation>sonvira: %1
Aufruf: sonvira [DATEI]   (siehe sonvira --help)
</translation>
    </message>
</context>
<context>
    <name>sonvira::Commands</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Opens a file</source>
        <translation>Öffnet eine Datei</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Saves the file</source>
        <translation>Speichert die Datei</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Save a &amp;Copy...</source>
        <translation>&amp;Kopie speichern unter...</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Paste &amp;Mode</source>
        <translation>Einfüge&amp;modus</translation>
    </message>
    <message>
        <source>&amp;Mix</source>
        <translation>&amp;Mischen</translation>
    </message>
    <message>
        <source>&amp;Insert</source>
        <translation>Ein&amp;schieben</translation>
    </message>
    <message>
        <source>&amp;Overwrite</source>
        <translation>Üb&amp;erschreiben</translation>
    </message>
    <message>
        <source>Play &amp;Selection</source>
        <translation>Auswahl a&amp;bspielen</translation>
    </message>
    <message>
        <source>Play Selection</source>
        <translation>Auswahl abspielen</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>Sto&amp;pp</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Werkzeuge</translation>
    </message>
    <message>
        <source>&amp;FFT</source>
        <translation>&amp;FFT</translation>
    </message>
    <message>
        <source>&amp;Add File...</source>
        <translation>Datei &amp;hinzumischen...</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Datei hinzumischen</translation>
    </message>
    <message>
        <source>A&amp;mplify</source>
        <translation>&amp;Verstärken</translation>
    </message>
    <message>
        <source>By 1.2</source>
        <translation>Um 1,2</translation>
    </message>
    <message>
        <source>Amplify by 1.2</source>
        <translation>Um 1,2 verstärken</translation>
    </message>
    <message>
        <source>By 1.5</source>
        <translation>Um 1,5</translation>
    </message>
    <message>
        <source>By 2</source>
        <translation>Um 2</translation>
    </message>
    <message>
        <source>&amp;Reverse</source>
        <translation>&amp;Umkehren</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Umkehren</translation>
    </message>
    <message>
        <source>&amp;Compress</source>
        <translation>&amp;Stauchen</translation>
    </message>
    <message>
        <source>To 1/4</source>
        <translation>Auf 1/4</translation>
    </message>
    <message>
        <source>To 1/2</source>
        <translation>Auf 1/2</translation>
    </message>
    <message>
        <source>Compress to 1/2</source>
        <translation>Auf 1/2 stauchen</translation>
    </message>
    <message>
        <source>To 3/4</source>
        <translation>Auf 3/4</translation>
    </message>
    <message>
        <source>&amp;Expand</source>
        <translation>&amp;Dehnen</translation>
    </message>
    <message>
        <source>By 4/3</source>
        <translation>Um 4/3</translation>
    </message>
    <message>
        <source>Expand by 2</source>
        <translation>Um 2 dehnen</translation>
    </message>
    <message>
        <source>By 4</source>
        <translation>Um 4</translation>
    </message>
    <message>
        <source>Fa&amp;de</source>
        <translation>&amp;Blenden</translation>
    </message>
    <message>
        <source>&amp;In</source>
        <translation>&amp;Einblenden</translation>
    </message>
    <message>
        <source>Fade In</source>
        <translation>Einblenden</translation>
    </message>
    <message>
        <source>&amp;Out</source>
        <translation>&amp;Ausblenden</translation>
    </message>
    <message>
        <source>Fade Out</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Si&amp;lence Selection</source>
        <translation>Auswahl st&amp;umm schalten</translation>
    </message>
    <message>
        <source>&amp;Normalize...</source>
        <translation>&amp;Normalisieren...</translation>
    </message>
    <message>
        <source>&amp;Gain...</source>
        <translation>&amp;Pegel...</translation>
    </message>
    <message>
        <source>S&amp;tatistics</source>
        <translation>S&amp;tatistik</translation>
    </message>
    <message>
        <source>S&amp;pectrum Analysis...</source>
        <translation>Spe&amp;ktrumanalyse...</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Neu...</translation>
    </message>
    <message>
        <source>&amp;Add Marker</source>
        <translation>Marke se&amp;tzen</translation>
    </message>
    <message>
        <source>Mar&amp;kers...</source>
        <translation>Marke&amp;n...</translation>
    </message>
    <message>
        <source>Rec&amp;ord</source>
        <translation>&amp;Aufnehmen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Zoom to &amp;Selection</source>
        <translation>&amp;Auswahl einpassen</translation>
    </message>
    <message>
        <source>&amp;Fit Whole File</source>
        <translation>&amp;Ganze Datei</translation>
    </message>
    <message>
        <source>S&amp;elect All</source>
        <translation>Alle&amp;s auswählen</translation>
    </message>
    <message>
        <source>F&amp;ull Scale</source>
        <translation>Voller Be&amp;reich</translation>
    </message>
    <message>
        <source>Tr&amp;im to Selection</source>
        <translation>Auf Auswahl &amp;zuschneiden</translation>
    </message>
    <message>
        <source>I&amp;nsert Silence...</source>
        <translation>Stille ein&amp;fügen...</translation>
    </message>
    <message>
        <source>Select Ran&amp;ge...</source>
        <translation>Berei&amp;ch auswählen...</translation>
    </message>
    <message>
        <source>Snap to &amp;Zero Crossings</source>
        <translation>An Null&amp;durchgängen ausrichten</translation>
    </message>
    <message>
        <source>Pre&amp;ferences...</source>
        <translation>E&amp;instellungen...</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Edit C&amp;hannel</source>
        <translation>Bearbeiteter Ka&amp;nal</translation>
    </message>
    <message>
        <source>&amp;All</source>
        <translation>&amp;Alle</translation>
    </message>
    <message>
        <source>&amp;Left</source>
        <translation>&amp;Links</translation>
    </message>
    <message>
        <source>&amp;Right</source>
        <translation>&amp;Rechts</translation>
    </message>
    <message>
        <source>C&amp;hannels</source>
        <translation>Kanä&amp;le</translation>
    </message>
    <message>
        <source>&amp;Swap Left and Right</source>
        <translation>Links und rechts &amp;tauschen</translation>
    </message>
    <message>
        <source>&amp;Left to Both</source>
        <translation>&amp;Links auf beide</translation>
    </message>
    <message>
        <source>&amp;Right to Both</source>
        <translation>&amp;Rechts auf beide</translation>
    </message>
    <message>
        <source>&amp;Mix to Mono</source>
        <translation>Zu &amp;Mono mischen</translation>
    </message>
    <message>
        <source>Channel &amp;Lanes</source>
        <translation>Kanal&amp;spuren</translation>
    </message>
    <message>
        <source>Fit Le&amp;vel</source>
        <translation>Pegel an&amp;passen</translation>
    </message>
    <message>
        <source>S&amp;pectrogram</source>
        <translation>Spektr&amp;ogramm</translation>
    </message>
    <message>
        <source>Spectrogram Se&amp;ttings...</source>
        <translation>Spektrogramm-&amp;Einstellungen...</translation>
    </message>
    <message>
        <source>Loop Pla&amp;y</source>
        <translation>In Sc&amp;hleife abspielen</translation>
    </message>
</context>
<context>
    <name>sonvira::Core</name>
    <message>
        <source>Sample Rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Bits per Sample:</source>
        <translation>Bits pro Abtastwert:</translation>
    </message>
    <message>
        <source>float</source>
        <translation>Gleitkomma</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Invalid File</source>
        <translation>Ungültige Datei</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>Index out of range</source>
        <translation>Index außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genug Speicher</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Cannot %1 &apos;%2&apos;: %3</source>
        <translation>Kann „%2“ nicht %1: %3</translation>
    </message>
    <message>
        <source>open</source>
        <translation>öffnen</translation>
    </message>
    <message>
        <source>read</source>
        <translation>lesen</translation>
    </message>
    <message>
        <source>write</source>
        <translation>schreiben</translation>
    </message>
    <message>
        <source>create</source>
        <translation>anlegen</translation>
    </message>
    <message>
        <source>replace</source>
        <translation>ersetzen</translation>
    </message>
    <message>
        <source>the file is not a WAV file (it does not start with RIFF)</source>
        <translation>die Datei ist keine WAV-Datei (sie beginnt nicht mit RIFF)</translation>
    </message>
    <message>
        <source>the file is a RIFF file but not a WAV file</source>
        <translation>die Datei ist eine RIFF-Datei, aber keine WAV-Datei</translation>
    </message>
    <message>
        <source>the RF64 file has no ds64 chunk</source>
        <translation>die RF64-Datei hat keinen ds64-Block</translation>
    </message>
    <message>
        <source>the file has no data chunk</source>
        <translation>die Datei hat keinen data-Block</translation>
    </message>
    <message>
        <source>the file has too many chunks before its samples</source>
        <translation>die Datei hat zu viele Blöcke vor ihren Abtastwerten</translation>
    </message>
    <message>
        <source>the extensible fmt chunk is too short</source>
        <translation>der erweiterte fmt-Block ist zu kurz</translation>
    </message>
    <message>
        <source>the file uses an unknown extensible sub-format</source>
        <translation>die Datei verwendet ein unbekanntes erweitertes Unterformat</translation>
    </message>
    <message>
        <source>the file has no channels</source>
        <translation>die Datei hat keine Kanäle</translation>
    </message>
    <message>
        <source>the file holds no samples</source>
        <translation>die Datei enthält keine Abtastwerte</translation>
    </message>
    <message>
        <source>the file is longer than the editor can hold (%1)</source>
        <translation>die Datei ist länger, als der Editor fassen kann (%1)</translation>
    </message>
    <message>
        <source>The result would be longer than the editor can hold (%1)</source>
        <translation>Das Ergebnis wäre länger, als der Editor fassen kann (%1)</translation>
    </message>
    <message>
        <source>the file has no fmt chunk before its samples</source>
        <translation>die Datei hat keinen fmt-Block vor ihren Abtastwerten</translation>
    </message>
    <message>
        <source>the file has %1 channels; at most %2 are supported</source>
        <translation>die Datei hat %1 Kanäle; höchstens %2 werden unterstützt</translation>
    </message>
    <message>
        <source>the sample rate %1 is not valid</source>
        <translation>die Abtastrate %1 ist ungültig</translation>
    </message>
    <message>
        <source>the sample rate %1 is too high for %2 channels</source>
        <translation>die Abtastrate %1 ist für %2 Kanäle zu hoch</translation>
    </message>
    <message>
        <source>PCM samples of %1 bits are not supported</source>
        <translation>PCM-Abtastwerte mit %1 Bit werden nicht unterstützt</translation>
    </message>
    <message>
        <source>floating-point samples of %1 bits are not supported</source>
        <translation>Gleitkomma-Abtastwerte mit %1 Bit werden nicht unterstützt</translation>
    </message>
    <message>
        <source>%1 bytes after the samples form no whole chunk and were dropped</source>
        <translation>%1 Bytes nach den Abtastwerten bilden keinen ganzen Block und wurden verworfen</translation>
    </message>
    <message>
        <source>%1 bytes after the end of the RIFF chunk were ignored</source>
        <translation>%1 Bytes nach dem Ende des RIFF-Blocks wurden übergangen</translation>
    </message>
    <message>
        <source>an RF64 file: Save writes it as a plain WAV file while it fits in %1 GiB</source>
        <translation>eine RF64-Datei: Speichern schreibt sie als einfache WAV-Datei, solange sie in %1 GiB passt</translation>
    </message>
    <message>
        <source>converted from %1-bit samples to %2-bit</source>
        <translation>von %1-Bit-Abtastwerten in %2 Bit umgewandelt</translation>
    </message>
    <message>
        <source>converted from %1-bit float samples to %2-bit</source>
        <translation>von %1-Bit-Gleitkomma-Abtastwerten in %2 Bit umgewandelt</translation>
    </message>
    <message>
        <source>converted from %1-bit float samples to %2-bit float</source>
        <translation>von %1-Bit-Gleitkomma-Abtastwerten in %2-Bit-Gleitkomma umgewandelt</translation>
    </message>
    <message>
        <source>converted from A-law samples to %1-bit</source>
        <translation>von A-law-Abtastwerten in %1 Bit umgewandelt</translation>
    </message>
    <message>
        <source>converted from mu-law samples to %1-bit</source>
        <translation>von mu-law-Abtastwerten in %1 Bit umgewandelt</translation>
    </message>
    <message>
        <source>This file holds %1-bit samples. Saving writes %2-bit samples over it.</source>
        <translation>Diese Datei enthält %1-Bit-Abtastwerte. Speichern überschreibt sie mit %2-Bit-Abtastwerten.</translation>
    </message>
    <message>
        <source>This file holds %1-bit float samples. Saving writes %2-bit samples over it.</source>
        <translation>Diese Datei enthält %1-Bit-Gleitkomma-Abtastwerte. Speichern überschreibt sie mit %2-Bit-Abtastwerten.</translation>
    </message>
    <message>
        <source>This file holds %1-bit float samples. Saving writes %2-bit float samples over it.</source>
        <translation>Diese Datei enthält %1-Bit-Gleitkomma-Abtastwerte. Speichern überschreibt sie mit %2-Bit-Gleitkomma-Abtastwerten.</translation>
    </message>
    <message>
        <source>This file holds A-law samples. Saving writes %1-bit samples over it.</source>
        <translation>Diese Datei enthält A-law-Abtastwerte. Speichern überschreibt sie mit %1-Bit-Abtastwerten.</translation>
    </message>
    <message>
        <source>This file holds mu-law samples. Saving writes %1-bit samples over it.</source>
        <translation>Diese Datei enthält mu-law-Abtastwerte. Speichern überschreibt sie mit %1-Bit-Abtastwerten.</translation>
    </message>
    <message>
        <source>%1 Channels</source>
        <translation>%1 Kanäle</translation>
    </message>
    <message>
        <source>no time given</source>
        <translation>keine Zeit angegeben</translation>
    </message>
    <message>
        <source>expected a time as h:m:s.mmm, got &apos;%1&apos;</source>
        <translation>erwartet war eine Zeit als h:m:s.mmm, nicht „%1“</translation>
    </message>
    <message>
        <source>the seconds must be below %1 in &apos;%2&apos;</source>
        <translation>die Sekunden müssen in „%2“ unter %1 liegen</translation>
    </message>
    <message>
        <source>the minutes must be below %1 in &apos;%2&apos;</source>
        <translation>die Minuten müssen in „%2“ unter %1 liegen</translation>
    </message>
    <message>
        <source>The peak level must lie between -%1 and %2 dB</source>
        <translation>Der Spitzenpegel muss zwischen -%1 und %2 dB liegen</translation>
    </message>
    <message>
        <source>The gain must lie between -%1 and +%2 dB</source>
        <translation>Die Verstärkung muss zwischen -%1 und +%2 dB liegen</translation>
    </message>
    <message>
        <source>The silence must last at least one frame</source>
        <translation>Die Stille muss mindestens einen Frame lang sein</translation>
    </message>
    <message>
        <source>the file uses compressed format %1 (%2), which is not supported</source>
        <translation>die Datei verwendet das komprimierte Format %1 (%2), das nicht unterstützt wird</translation>
    </message>
    <message>
        <source>the file uses format %1, which is not supported</source>
        <translation>die Datei verwendet das Format %1, das nicht unterstützt wird</translation>
    </message>
    <message>
        <source>A-law samples of %1 bits are not supported</source>
        <translation>A-law-Abtastwerte mit %1 Bit werden nicht unterstützt</translation>
    </message>
    <message>
        <source>mu-law samples of %1 bits are not supported</source>
        <translation>mu-law-Abtastwerte mit %1 Bit werden nicht unterstützt</translation>
    </message>
    <message>
        <source>the sizes in the header do not match the file (it was cut short or written as a stream); what the file holds was read</source>
        <translation>die Größen im Kopf passen nicht zur Datei (sie wurde abgeschnitten oder als Strom geschrieben); gelesen wurde, was die Datei enthält</translation>
    </message>
    <message>
        <source>the last %1 bytes of sample data are no whole frame and were left out</source>
        <translation>die letzten %1 Bytes der Abtastdaten bilden keinen ganzen Frame und wurden ausgelassen</translation>
    </message>
    <message>
        <source>Invalid File: &apos;%1&apos;: %2</source>
        <translation>Ungültige Datei: „%1“: %2</translation>
    </message>
    <message>
        <source>it is %1, not a regular file</source>
        <translation>es ist %1, keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>ein FIFO</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a symbolic link</source>
        <translation>eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>The file has changed on disk since it was opened</source>
        <translation>Die Datei wurde auf dem Datenträger geändert, seit sie geöffnet wurde</translation>
    </message>
    <message>
        <source>the link leads to &apos;%1&apos;, which does not exist</source>
        <translation>die Verknüpfung führt zu „%1“, das es nicht gibt</translation>
    </message>
    <message>
        <source>the link &apos;%1&apos; belongs to another user in the shared folder &apos;%2&apos;, so it is not followed</source>
        <translation>die Verknüpfung „%1“ gehört im gemeinsamen Ordner „%2“ einem anderen Benutzer und wird daher nicht verfolgt</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is read-only, so the file cannot be replaced safely; use Save As</source>
        <translation>Der Ordner „%1“ ist schreibgeschützt, daher kann die Datei nicht sicher ersetzt werden; verwenden Sie Speichern unter</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is shared and the file belongs to another user, so it cannot be replaced safely; use Save As</source>
        <translation>Der Ordner „%1“ ist gemeinsam genutzt und die Datei gehört einem anderen Benutzer, daher kann sie nicht sicher ersetzt werden; verwenden Sie Speichern unter</translation>
    </message>
    <message>
        <source>Cannot write: no file name given</source>
        <translation>Kann nicht schreiben: kein Dateiname angegeben</translation>
    </message>
    <message>
        <source>Cannot write: the new file has no name yet</source>
        <translation>Kann nicht schreiben: die neue Datei hat noch keinen Namen</translation>
    </message>
    <message>
        <source>Rate conversion failed</source>
        <translation>Die Umrechnung der Abtastrate ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>No marker at frame %1</source>
        <translation>Keine Marke bei Frame %1</translation>
    </message>
    <message>
        <source>the frame must be 0..%1, got %2</source>
        <translation>der Frame muss zwischen 0 und %1 liegen, angegeben war %2</translation>
    </message>
    <message>
        <source>big-endian (RIFX) WAV files are not supported</source>
        <translation>Big-Endian-WAV-Dateien (RIFX) werden nicht unterstützt</translation>
    </message>
    <message>
        <source>the chunk sizes do not add up: a chunk of odd size before the samples lacks its pad byte</source>
        <translation>die Chunk-Größen gehen nicht auf: einem Chunk ungerader Größe vor den Samples fehlt sein Füllbyte</translation>
    </message>
    <message>
        <source>the sample data lacks its pad byte before the next chunk; Save writes it</source>
        <translation>den Sampledaten fehlt vor dem nächsten Chunk das Füllbyte; Speichern schreibt es</translation>
    </message>
    <message>
        <source>nothing to undo</source>
        <translation>nichts rückgängig zu machen</translation>
    </message>
    <message>
        <source>nothing to redo</source>
        <translation>nichts wiederherzustellen</translation>
    </message>
    <message>
        <source>the silence &apos;%1&apos; is not a time</source>
        <translation>die Stille „%1“ ist keine Zeitangabe</translation>
    </message>
    <message>
        <source>the silence &apos;%1&apos; is too long</source>
        <translation>die Stille „%1“ ist zu lang</translation>
    </message>
    <message>
        <source>expected a rate of %1, got &apos;%2&apos;</source>
        <translation>erwartet wurde eine Abtastrate von %1, erhalten „%2“</translation>
    </message>
    <message>
        <source>expected %1 or %2 channels, got &apos;%3&apos;</source>
        <translation>erwartet wurden %1 oder %2 Kanäle, erhalten „%3“</translation>
    </message>
    <message>
        <source>expected %1, %2, %3 or %4 bits, got &apos;%5&apos;</source>
        <translation>erwartet wurden %1, %2, %3 oder %4 Bit, erhalten „%5“</translation>
    </message>
    <message>
        <source>The frame size must be a power of two from %1 to %2</source>
        <translation>Die Blockgröße muss eine Zweierpotenz von %1 bis %2 sein</translation>
    </message>
    <message>
        <source>The file has no channels</source>
        <translation>Die Datei hat keine Kanäle</translation>
    </message>
    <message>
        <source>There is no channel %1</source>
        <translation>Es gibt keinen Kanal %1</translation>
    </message>
    <message>
        <source>There are no samples to analyse</source>
        <translation>Es gibt keine Abtastwerte zu analysieren</translation>
    </message>
    <message>
        <source>no file is open</source>
        <translation>keine Datei ist geöffnet</translation>
    </message>
    <message>
        <source>the start is empty</source>
        <translation>der Anfang ist leer</translation>
    </message>
    <message>
        <source>the end is empty</source>
        <translation>das Ende ist leer</translation>
    </message>
    <message>
        <source>the start &apos;%1&apos; is too large</source>
        <translation>der Anfang „%1“ ist zu groß</translation>
    </message>
    <message>
        <source>the end &apos;%1&apos; is too large</source>
        <translation>das Ende „%1“ ist zu groß</translation>
    </message>
    <message>
        <source>the start &apos;%1&apos; is neither a frame number nor a time (h:m:s.mmm)</source>
        <translation>der Anfang „%1“ ist weder eine Frame-Nummer noch eine Zeit (h:m:s.mmm)</translation>
    </message>
    <message>
        <source>the end &apos;%1&apos; is neither a frame number nor a time (h:m:s.mmm)</source>
        <translation>das Ende „%1“ ist weder eine Frame-Nummer noch eine Zeit (h:m:s.mmm)</translation>
    </message>
    <message>
        <source>the start &apos;%1&apos; is too late</source>
        <translation>der Anfang „%1“ liegt zu spät</translation>
    </message>
    <message>
        <source>the end &apos;%1&apos; is too late</source>
        <translation>das Ende „%1“ liegt zu spät</translation>
    </message>
    <message>
        <source>the start must be frame %1 or later</source>
        <translation>der Anfang muss Frame %1 oder später sein</translation>
    </message>
    <message>
        <source>the start lies past the end of the file (%1 frames)</source>
        <translation>der Anfang liegt hinter dem Ende der Datei (%1 Frames)</translation>
    </message>
    <message>
        <source>the end lies past the end of the file (%1 frames)</source>
        <translation>das Ende liegt hinter dem Ende der Datei (%1 Frames)</translation>
    </message>
    <message>
        <source>the end comes before the start</source>
        <translation>das Ende liegt vor dem Anfang</translation>
    </message>
    <message>
        <source>The undo history is full: the steps that no longer fit were dropped.</source>
        <translation>Der Rückgängig-Verlauf ist voll: die Schritte, die keinen Platz mehr hatten, wurden verworfen.</translation>
    </message>
    <message>
        <source>The undo history cannot be written to the cache folder: the steps that no longer fit in memory were dropped.</source>
        <translation>Der Rückgängig-Verlauf kann nicht in den Cache-Ordner geschrieben werden: die Schritte, die im Speicher keinen Platz mehr hatten, wurden verworfen.</translation>
    </message>
    <message>
        <source>The file has only one channel</source>
        <translation>Die Datei hat nur einen Kanal</translation>
    </message>
    <message>
        <source>The file has no channel %1</source>
        <translation>Die Datei hat keinen Kanal %1</translation>
    </message>
    <message>
        <source>the clipboard</source>
        <translation>der Zwischenablage</translation>
    </message>
    <message>
        <source>the added file</source>
        <translation>der hinzugefügten Datei</translation>
    </message>
    <message>
        <source>The sample rates of %1 and the file are too far apart (more than %2 times)</source>
        <translation>Die Abtastraten %1 und der Datei liegen zu weit auseinander (mehr als das %2-Fache)</translation>
    </message>
    <message>
        <source>The pointer is too far outside the view: %1 twips in a view %2 twips wide lies past the positions the editor can count</source>
        <translation>Der Zeiger liegt zu weit außerhalb der Ansicht: %1 Twips in einer %2 Twips breiten Ansicht liegen jenseits der Positionen, die der Editor zählen kann</translation>
    </message>
    <message>
        <source>The recovery folder has no place: no home folder is known</source>
        <translation>Der Wiederherstellungsordner hat keinen Ort: kein Home-Ordner ist bekannt</translation>
    </message>
    <message>
        <source>The recovery folder %1 is not a folder (it may be a symbolic link)</source>
        <translation>Der Wiederherstellungsordner %1 ist kein Ordner (vielleicht ist er ein symbolischer Link)</translation>
    </message>
    <message>
        <source>is not a folder</source>
        <translation>ist kein Ordner</translation>
    </message>
    <message>
        <source>belongs to another user</source>
        <translation>gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>can be written by other users</source>
        <translation>kann von anderen Benutzern beschrieben werden</translation>
    </message>
    <message>
        <source>The recovery folder %1 %2</source>
        <translation>Der Wiederherstellungsordner %1 %2</translation>
    </message>
    <message>
        <source>no cache folder for the undo history</source>
        <translation>kein Cache-Ordner für den Rückgängig-Verlauf</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>sperren</translation>
    </message>
    <message>
        <source>%1 at frame %2 lies past frame %3, the last a WAV file&apos;s markers can hold: move or delete it, then save again.</source>
        <translation>%1 bei Frame %2 liegt hinter Frame %3, dem letzten, den die Marken einer WAV-Datei fassen können: verschieben oder löschen Sie sie, dann speichern Sie erneut.</translation>
    </message>
    <message>
        <source>A marker</source>
        <translation>Eine Marke</translation>
    </message>
    <message>
        <source>The marker &quot;%1&quot;</source>
        <translation>Die Marke „%1“</translation>
    </message>
    <message>
        <source>A loop</source>
        <translation>Eine Schleife</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the start must be sample %1 or later</source>
        <translation>der Anfang muss Sample %1 oder später sein</translation>
    </message>
    <message>
        <source>the start lies past the end of the file (%1 samples)</source>
        <translation>der Anfang liegt hinter dem Ende der Datei (%1 Samples)</translation>
    </message>
    <message>
        <source>the end lies past the end of the file (%1 samples)</source>
        <translation>das Ende liegt hinter dem Ende der Datei (%1 Samples)</translation>
    </message>
    <message>
        <source>the start &apos;%1&apos; is neither a sample number nor a time (h:m:s.mmm)</source>
        <translation>der Anfang „%1“ ist weder eine Sample-Nummer noch eine Zeit (h:m:s.mmm)</translation>
    </message>
    <message>
        <source>the end &apos;%1&apos; is neither a sample number nor a time (h:m:s.mmm)</source>
        <translation>das Ende „%1“ ist weder eine Sample-Nummer noch eine Zeit (h:m:s.mmm)</translation>
    </message>
    <message>
        <source>the bound is empty</source>
        <translation>die Grenze ist leer</translation>
    </message>
    <message>
        <source>the bound &apos;%1&apos; is too large</source>
        <translation>die Grenze „%1“ ist zu groß</translation>
    </message>
    <message>
        <source>the bound &apos;%1&apos; is too late</source>
        <translation>die Grenze „%1“ liegt zu spät</translation>
    </message>
    <message>
        <source>the bound &apos;%1&apos; is neither a sample number nor a time (h:m:s.mmm)</source>
        <translation>die Grenze „%1“ ist weder eine Sample-Nummer noch eine Zeit (h:m:s.mmm)</translation>
    </message>
    <message>
        <source>No sound device is available.</source>
        <translation>Kein Audiogerät verfügbar.</translation>
    </message>
    <message>
        <source>The sound device cannot play %1 channels at %2 samples per second.</source>
        <translation>Das Audiogerät kann %1 Kanäle mit %2 Abtastwerten pro Sekunde nicht abspielen.</translation>
    </message>
    <message>
        <source>The sound device could not be started.</source>
        <translation>Das Audiogerät ließ sich nicht starten.</translation>
    </message>
    <message>
        <source>The sound device failed while playing.</source>
        <translation>Das Audiogerät ist beim Abspielen ausgefallen.</translation>
    </message>
    <message>
        <source>The sound device stopped playing.</source>
        <translation>Das Audiogerät hat das Abspielen beendet.</translation>
    </message>
    <message>
        <source>selection %1..%2: %3</source>
        <translation>Auswahl %1..%2: %3</translation>
    </message>
    <message>
        <source>converted from %1 samples to %2-bit</source>
        <translation>von %1-Abtastwerten in %2 Bit umgewandelt</translation>
    </message>
    <message>
        <source>This file holds %1 samples. Saving writes %2-bit samples over it.</source>
        <translation>Diese Datei enthält %1-Abtastwerte. Speichern überschreibt sie mit %2-Bit-Abtastwerten.</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
</context>
<context>
    <name>sonvira::LevelDialog</name>
    <message>
        <source>The level in decibels, in steps of 0.1 dB</source>
        <translation>Der Pegel in Dezibel, in Schritten von 0,1 dB</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>What the level would do to the selection</source>
        <translation>Was der Pegel mit der Auswahl machen würde</translation>
    </message>
</context>
<context>
    <name>sonvira::MarkerDialog</name>
    <message>
        <source>Markers</source>
        <translation>Marken</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
</context>
<context>
    <name>sonvira::NewFileDialog</name>
    <message>
        <source>New File</source>
        <translation>Neue Datei</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>16 bits</source>
        <translation>16 Bit</translation>
    </message>
    <message>
        <source>8 bits</source>
        <translation>8 Bit</translation>
    </message>
    <message>
        <source>24 bits</source>
        <translation>24 Bit</translation>
    </message>
    <message>
        <source>32 bits (float)</source>
        <translation>32 Bit (Gleitkomma)</translation>
    </message>
    <message>
        <source>Sample &amp;rate:</source>
        <translation>Abtast&amp;rate:</translation>
    </message>
    <message>
        <source>&amp;Channels:</source>
        <translation>&amp;Kanäle:</translation>
    </message>
    <message>
        <source>&amp;Bits per sample:</source>
        <translation>&amp;Bits pro Abtastwert:</translation>
    </message>
    <message>
        <source>&amp;Length of silence (h:m:s.mmm):</source>
        <translation>&amp;Länge der Stille (h:m:s.mmm):</translation>
    </message>
</context>
<context>
    <name>sonvira::PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Systemstandard</translation>
    </message>
    <message>
        <source>%1 (not connected)</source>
        <translation>%1 (nicht verbunden)</translation>
    </message>
    <message>
        <source>Recording &amp;input:</source>
        <translation>Aufnahme&amp;eingang:</translation>
    </message>
</context>
<context>
    <name>sonvira::QtRecorder</name>
    <message>
        <source>No sound input device was found.</source>
        <translation>Es wurde kein Eingabegerät für Ton gefunden.</translation>
    </message>
    <message>
        <source>The sound input device offers no format that can be recorded.</source>
        <translation>Das Eingabegerät für Ton bietet kein Format, das aufgenommen werden kann.</translation>
    </message>
    <message>
        <source>The sound input device could not be opened.</source>
        <translation>Das Eingabegerät für Ton konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The sound input device failed.</source>
        <translation>Das Eingabegerät für Ton ist ausgefallen.</translation>
    </message>
</context>
<context>
    <name>sonvira::RangeDialog</name>
    <message>
        <source>A frame number, or a time as h:m:s.mmm, m:s or s.mmm</source>
        <translation>Eine Frame-Nummer oder eine Zeit als h:m:s.mmm, m:s oder s.mmm</translation>
    </message>
    <message>
        <source>&amp;Start:</source>
        <translation>&amp;Anfang:</translation>
    </message>
    <message>
        <source>&amp;End:</source>
        <translation>&amp;Ende:</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>The length of the range typed</source>
        <translation>Die Länge des eingegebenen Bereichs</translation>
    </message>
    <message>
        <source>Problem</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>Why the range cannot be used</source>
        <translation>Warum der Bereich nicht verwendet werden kann</translation>
    </message>
    <message>
        <source>Frame numbers or times (h:m:s.mmm)</source>
        <translation>Frame-Nummern oder Zeiten (h:m:s.mmm)</translation>
    </message>
</context>
<context>
    <name>sonvira::StatisticsDialog</name>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>The figures of each channel, one row each</source>
        <translation>Die Werte jedes Kanals, je eine Zeile</translation>
    </message>
</context>
<context>
    <name>sonvira::TimeDialog</name>
    <message>
        <source>A time as h:m:s.mmm, m:s or s</source>
        <translation>Eine Zeit als h:m:s.mmm, m:s oder s</translation>
    </message>
    <message>
        <source>Problem</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>Why the time cannot be used</source>
        <translation>Warum die Zeit nicht verwendet werden kann</translation>
    </message>
</context>
<context>
    <name>sonvira::UiServices</name>
    <message>
        <source>&amp;Recover</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>&amp;Later</source>
        <translation>&amp;Später</translation>
    </message>
</context>
<context>
    <name>sonvira::WaveView</name>
    <message>
        <source>Selection %1 to %2, %3 seconds</source>
        <translation>Auswahl %1 bis %2, %3 Sekunden</translation>
    </message>
    <message>
        <source>, left and right</source>
        <translation>, links und rechts</translation>
    </message>
    <message>
        <source>, all %1 channels</source>
        <translation>, alle %1 Kanäle</translation>
    </message>
</context>
<context>
    <name>sonvira::frmMain</name>
    <message>
        <source>Spectrogram Settings</source>
        <translation>Spektrogramm-Einstellungen</translation>
    </message>
    <message>
        <source>The number of samples in each transform: more for finer frequencies, fewer for finer times</source>
        <translation>Die Zahl der Abtastwerte jeder Transformation: mehr für feinere Frequenzen, weniger für feinere Zeiten</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation>Logarithmisch</translation>
    </message>
    <message>
        <source>How the frequency axis is drawn</source>
        <translation>Wie die Frequenzachse gezeichnet wird</translation>
    </message>
    <message>
        <source>&amp;Frame size:</source>
        <translation>&amp;Blockgröße:</translation>
    </message>
    <message>
        <source>Frequency &amp;axis:</source>
        <translation>Frequenz&amp;achse:</translation>
    </message>
    <message>
        <source>Wave Files (*.wav)</source>
        <translation>Wave-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>Wave Files, 16-bit PCM (*.wav)</source>
        <translation>Wave-Dateien, 16-Bit-PCM (*.wav)</translation>
    </message>
    <message>
        <source>Wave Files, 24-bit PCM (*.wav)</source>
        <translation>Wave-Dateien, 24-Bit-PCM (*.wav)</translation>
    </message>
    <message>
        <source>Wave Files, 32-bit float (*.wav)</source>
        <translation>Wave-Dateien, 32-Bit-Gleitkomma (*.wav)</translation>
    </message>
    <message>
        <source>Wave Files, 8-bit PCM (*.wav)</source>
        <translation>Wave-Dateien, 8-Bit-PCM (*.wav)</translation>
    </message>
    <message>
        <source>Wave Files, 32-bit PCM (*.wav)</source>
        <translation>Wave-Dateien, 32-Bit-PCM (*.wav)</translation>
    </message>
    <message>
        <source>Do you want to save changes to this file?</source>
        <translation>Möchten Sie die Änderungen an dieser Datei speichern?</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Sonvira %1
Written by the Sonvira developers
%2
Licence: %3 (GNU General Public License, version 3 or later). Sonvira comes with no warranty.</source>
        <translation>Sonvira %1
Geschrieben von den Sonvira-Entwicklern
%2
Lizenz: %3 (GNU General Public License, Version 3 oder später). Sonvira wird ohne jede Gewährleistung bereitgestellt.</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>The samples per second of each channel</source>
        <translation>Die Abtastwerte pro Sekunde jedes Kanals</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>Mono, stereo, or the number of channels</source>
        <translation>Mono, Stereo oder die Zahl der Kanäle</translation>
    </message>
    <message>
        <source>Bits per sample</source>
        <translation>Bits pro Abtastwert</translation>
    </message>
    <message>
        <source>The size of one sample</source>
        <translation>Die Größe eines Abtastwerts</translation>
    </message>
    <message>
        <source>File start</source>
        <translation>Dateianfang</translation>
    </message>
    <message>
        <source>The time at the left edge of the waveform view</source>
        <translation>Die Zeit am linken Rand der Wellenformansicht</translation>
    </message>
    <message>
        <source>File middle</source>
        <translation>Dateimitte</translation>
    </message>
    <message>
        <source>The time in the middle of the waveform view</source>
        <translation>Die Zeit in der Mitte der Wellenformansicht</translation>
    </message>
    <message>
        <source>File end</source>
        <translation>Dateiende</translation>
    </message>
    <message>
        <source>The time at the right edge of the waveform view</source>
        <translation>Die Zeit am rechten Rand der Wellenformansicht</translation>
    </message>
    <message>
        <source>Selection start</source>
        <translation>Auswahlanfang</translation>
    </message>
    <message>
        <source>The time where the selection starts</source>
        <translation>Die Zeit, an der die Auswahl beginnt</translation>
    </message>
    <message>
        <source>Selection middle</source>
        <translation>Auswahlmitte</translation>
    </message>
    <message>
        <source>The time in the middle of the selection</source>
        <translation>Die Zeit in der Mitte der Auswahl</translation>
    </message>
    <message>
        <source>Selection end</source>
        <translation>Auswahlende</translation>
    </message>
    <message>
        <source>The time where the selection ends</source>
        <translation>Die Zeit, an der die Auswahl endet</translation>
    </message>
    <message>
        <source>Note: %1</source>
        <translation>Hinweis: %1</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Buttons for the most used commands</source>
        <translation>Schaltflächen für die häufigsten Befehle</translation>
    </message>
    <message>
        <source>Waveform</source>
        <translation>Wellenform</translation>
    </message>
    <message>
        <source>The whole file, the selection in blue. Drag with the left mouse button to select; the right button opens a menu of the selection commands.</source>
        <translation>Die ganze Datei, die Auswahl in Blau. Ziehen Sie mit der linken Maustaste, um auszuwählen; die rechte Taste öffnet ein Menü mit den Befehlen für die Auswahl.</translation>
    </message>
    <message>
        <source>Selection view</source>
        <translation>Auswahlansicht</translation>
    </message>
    <message>
        <source>The selection, magnified</source>
        <translation>Die Auswahl, vergrößert</translation>
    </message>
    <message>
        <source>File notes</source>
        <translation>Hinweise zur Datei</translation>
    </message>
    <message>
        <source>What the open file needed: a conversion or a repair</source>
        <translation>Was die geöffnete Datei brauchte: eine Umwandlung oder eine Reparatur</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>%1 Save anyway?</source>
        <translation>%1 Trotzdem speichern?</translation>
    </message>
    <message>
        <source>%1 no longer exists. It is removed from the recent files.</source>
        <translation>%1 gibt es nicht mehr. Die Datei wird aus der Liste der zuletzt geöffneten Dateien entfernt.</translation>
    </message>
    <message>
        <source>Insert Silence</source>
        <translation>Stille einfügen</translation>
    </message>
    <message>
        <source>&amp;Duration (h:m:s.mmm):</source>
        <translation>&amp;Dauer (h:m:s.mmm):</translation>
    </message>
    <message>
        <source>That is too long.</source>
        <translation>Das ist zu lang.</translation>
    </message>
    <message>
        <source>The silence must last at least one frame.</source>
        <translation>Die Stille muss mindestens einen Frame lang sein.</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>Normalisieren</translation>
    </message>
    <message>
        <source>&amp;Peak level (dBFS):</source>
        <translation>&amp;Spitzenpegel (dBFS):</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source>&amp;Gain (dB):</source>
        <translation>&amp;Verstärkung (dB):</translation>
    </message>
    <message>
        <source>No sample would be clamped.</source>
        <translation>Kein Abtastwert würde begrenzt.</translation>
    </message>
    <message>
        <source>1 sample would be clamped.</source>
        <translation>1 Abtastwert würde begrenzt.</translation>
    </message>
    <message>
        <source>%1 samples would be clamped.</source>
        <translation>%1 Abtastwerte würden begrenzt.</translation>
    </message>
    <message>
        <source>Peak (sample value)</source>
        <translation>Spitze (Abtastwert)</translation>
    </message>
    <message>
        <source>Peak (dBFS)</source>
        <translation>Spitze (dBFS)</translation>
    </message>
    <message>
        <source>RMS (dBFS)</source>
        <translation>RMS (dBFS)</translation>
    </message>
    <message>
        <source>DC offset</source>
        <translation>Gleichanteil</translation>
    </message>
    <message>
        <source>Samples at limit</source>
        <translation>Abtastwerte am Anschlag</translation>
    </message>
    <message>
        <source>Length (frames)</source>
        <translation>Länge (Frames)</translation>
    </message>
    <message>
        <source>Length (time)</source>
        <translation>Länge (Zeit)</translation>
    </message>
    <message>
        <source>%1, frames %2..%3

</source>
        <translation>%1, Frames %2..%3

</translation>
    </message>
    <message>
        <source>Whole file</source>
        <translation>Ganze Datei</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>The file has changed on disk since it was opened. Replace it?</source>
        <translation>Die Datei wurde seit dem Öffnen auf der Festplatte geändert. Ersetzen?</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 ist bereits vorhanden. Ersetzen?</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>How far the running command is</source>
        <translation>Wie weit der laufende Befehl ist</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stops the running command and leaves the file as it was</source>
        <translation>Hält den laufenden Befehl an und lässt die Datei, wie sie war</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>&amp;Rename Marker...</source>
        <translation>Marke &amp;umbenennen...</translation>
    </message>
    <message>
        <source>&amp;Delete Marker</source>
        <translation>Marke &amp;löschen</translation>
    </message>
    <message>
        <source>Rename Marker</source>
        <translation>Marke umbenennen</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Recording %1</source>
        <translation>Aufnahme %1</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>%1: peak %2 dBFS, RMS %3 dBFS</source>
        <translation>%1: Spitze %2 dBFS, RMS %3 dBFS</translation>
    </message>
    <message>
        <source>CLIP</source>
        <translation>ÜBERSTEUERT</translation>
    </message>
    <message>
        <source>Waveform position</source>
        <translation>Position in der Wellenform</translation>
    </message>
    <message>
        <source>Scrolls the zoomed waveform through the file</source>
        <translation>Verschiebt die vergrößerte Wellenform durch die Datei</translation>
    </message>
    <message>
        <source>Select Range</source>
        <translation>Bereich auswählen</translation>
    </message>
    <message>
        <source>Length: %1 frames (%2)</source>
        <translation>Länge: %1 Frames (%2)</translation>
    </message>
    <message>
        <source>The journal of unsaved changes cannot be written (%1). Editing goes on, but these changes cannot be recovered after a crash.</source>
        <translation>Das Journal der ungespeicherten Änderungen kann nicht geschrieben werden (%1). Die Bearbeitung geht weiter, aber diese Änderungen lassen sich nach einem Absturz nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>Sonvira was closed without saving %1 (last edit at %2). Recover the unsaved changes?</source>
        <translation>Sonvira wurde beendet, ohne %1 zu speichern (letzte Änderung um %2). Die ungespeicherten Änderungen wiederherstellen?</translation>
    </message>
    <message>
        <source>%1 has changed or is gone since. Recover rebuilds it from the journal&apos;s own copy.</source>
        <translation>%1 wurde seitdem geändert oder ist nicht mehr vorhanden. Wiederherstellen baut die Datei aus der eigenen Kopie des Journals auf.</translation>
    </message>
    <message>
        <source>%1 has changed or is gone since, and the journal holds no copy of its own: the changes cannot be recovered.</source>
        <translation>%1 wurde seitdem geändert oder ist nicht mehr vorhanden, und das Journal enthält keine eigene Kopie: Die Änderungen lassen sich nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>The journal of %1 does not fit the file: nothing was recovered.</source>
        <translation>Das Journal von %1 passt nicht zur Datei: Nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>Level meter</source>
        <translation>Pegelanzeige</translation>
    </message>
    <message>
        <source>Each channel&apos;s RMS level bright and its peak dimmer on a scale of -60 to 0 dBFS, a white mark at the recent peak; the lamp turns red once a sample reached full scale</source>
        <translation>Der RMS-Pegel jedes Kanals hell und sein Spitzenpegel dunkler auf einer Skala von -60 bis 0 dBFS, eine weiße Marke am jüngsten Spitzenwert; die Lampe wird rot, sobald ein Abtastwert den Vollausschlag erreicht hat</translation>
    </message>
    <message>
        <source>Recording time</source>
        <translation>Aufnahmedauer</translation>
    </message>
    <message>
        <source>How long the take recorded so far is</source>
        <translation>Wie lang die bisherige Aufnahme ist</translation>
    </message>
    <message>
        <source>The sound input device delivers no sound. The recording has ended; what was recorded is kept.</source>
        <translation>Das Aufnahmegerät liefert keinen Ton. Die Aufnahme ist beendet; das Aufgenommene bleibt erhalten.</translation>
    </message>
    <message>
        <source>Time under the pointer</source>
        <translation>Zeit unter dem Mauszeiger</translation>
    </message>
    <message>
        <source>Selection times</source>
        <translation>Zeiten der Auswahl</translation>
    </message>
    <message>
        <source>%1 (all channels)</source>
        <extracomment>Beside the items that change the length while one channel is chosen for editing.</extracomment>
        <translation>%1 (alle Kanäle)</translation>
    </message>
    <message>
        <source>The time and frame under the mouse pointer in the waveform</source>
        <translation>Zeit und Frame unter dem Mauszeiger in der Wellenform</translation>
    </message>
    <message>
        <source>The selection&apos;s start, end and length as times and frames</source>
        <translation>Anfang, Ende und Länge der Auswahl als Zeiten und Frames</translation>
    </message>
    <message>
        <source>1 later edit could not be read</source>
        <translation>1 spätere Bearbeitung konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 later edits could not be read</source>
        <translation>%1 spätere Bearbeitungen konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>The journal is damaged: the edits up to %1 can be recovered; %2.</source>
        <translation>Das Journal ist beschädigt: Die Bearbeitungen bis %1 können wiederhergestellt werden; %2.</translation>
    </message>
    <message>
        <source>The journal was kept as %1.</source>
        <translation>Das Journal wurde als %1 aufbewahrt.</translation>
    </message>
    <message>
        <source>A journal of unsaved changes is damaged: nothing could be read from it.</source>
        <translation>Ein Journal ungespeicherter Änderungen ist beschädigt: Nichts daraus konnte gelesen werden.</translation>
    </message>
    <message>
        <source>The journal of %1 is damaged: the edits up to %2 were recovered; %3.</source>
        <translation>Das Journal von %1 ist beschädigt: Die Bearbeitungen bis %2 wurden wiederhergestellt; %3.</translation>
    </message>
    <message>
        <source>The recording has ended; what was recorded is kept.</source>
        <translation>Die Aufnahme ist beendet; das Aufgenommene bleibt erhalten.</translation>
    </message>
    <message>
        <source>%1–%2 (%3) · frames %4–%5 (%6)</source>
        <extracomment>The selection in the status bar: start-end (length) as times, then as frames.</extracomment>
        <translation>%1–%2 (%3) · Frames %4–%5 (%6)</translation>
    </message>
</context>
</TS>
