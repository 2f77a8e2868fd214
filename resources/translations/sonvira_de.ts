<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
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
        <source>T&amp;rim to Selection</source>
        <translation>Auf Auswahl &amp;zuschneiden</translation>
    </message>
    <message>
        <source>Si&amp;lence Selection</source>
        <translation>Auswahl stu&amp;mm schalten</translation>
    </message>
    <message>
        <source>Insert Silence&amp;...</source>
        <translation>Stille &amp;einfügen...</translation>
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
</context>
</TS>
