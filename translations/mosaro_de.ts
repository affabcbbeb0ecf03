<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>mosaro::TAboutBox</name>
    <message>
        <source>&lt;h3&gt;Mosaro %1&lt;/h3&gt;&lt;p&gt;Turns pictures into PDF documents with its own PDF engine.&lt;/p&gt;&lt;p&gt;Copyright (c) 2026 the Mosaro developers.&lt;br&gt;Free software under the MIT licence.&lt;/p&gt;&lt;p&gt;Runs on Qt %2.&lt;br&gt;Uses %3.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Mosaro %1&lt;/h3&gt;&lt;p&gt;Wandelt Bilder mit einer eigenen PDF-Erzeugung in PDF-Dokumente um.&lt;/p&gt;&lt;p&gt;Copyright (c) 2026 die Mosaro-Entwickler.&lt;br&gt;Freie Software unter der MIT-Lizenz.&lt;/p&gt;&lt;p&gt;Läuft mit Qt %2.&lt;br&gt;Verwendet %3.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>mosaro::THelpWindow</name>
    <message>
        <source>Mosaro Help</source>
        <translation>Mosaro-Hilfe</translation>
    </message>
    <message>
        <source>The help file was not found beside the program: %1</source>
        <translation>Die Hilfedatei wurde beim Programm nicht gefunden: %1</translation>
    </message>
</context>
<context>
    <name>mosaro::THintTexts</name>
    <message>
        <source>Start new project</source>
        <translation>Neues Projekt beginnen</translation>
    </message>
    <message>
        <source>Start the new project. You can add the images to the project and generate the new PDF document from it.</source>
        <translation>Ein neues Projekt beginnen. Sie können dem Projekt Bilder hinzufügen und daraus ein neues PDF-Dokument erzeugen.</translation>
    </message>
    <message>
        <source>Open existing project</source>
        <translation>Vorhandenes Projekt öffnen</translation>
    </message>
    <message>
        <source>Open the project from the hard disk. You can work with project in few steps by saving your work and open it later</source>
        <translation>Ein Projekt von der Festplatte öffnen. Sie können in mehreren Schritten an einem Projekt arbeiten, indem Sie es speichern und später wieder öffnen</translation>
    </message>
    <message>
        <source>Save project</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>Save the list of the images to the hard disk. You can open the project later to continue your work</source>
        <translation>Die Bilderliste auf der Festplatte speichern. Sie können das Projekt später öffnen und weiterarbeiten</translation>
    </message>
    <message>
        <source>Save project as</source>
        <translation>Projekt speichern unter</translation>
    </message>
    <message>
        <source>Save the current project with the different name</source>
        <translation>Das aktuelle Projekt unter einem anderen Namen speichern</translation>
    </message>
    <message>
        <source>Print the project</source>
        <translation>Das Projekt drucken</translation>
    </message>
    <message>
        <source>You can print the list of the images included in your project</source>
        <translation>Sie können die Liste der Bilder Ihres Projekts drucken</translation>
    </message>
    <message>
        <source>Close Mosaro</source>
        <translation>Mosaro schließen</translation>
    </message>
    <message>
        <source>Close Mosaro application when you finished use it and return to the desktop</source>
        <translation>Mosaro nach getaner Arbeit schließen und zum Desktop zurückkehren</translation>
    </message>
    <message>
        <source>Add Image</source>
        <translation>Bild hinzufügen</translation>
    </message>
    <message>
        <source>Add new image to the project images list</source>
        <translation>Ein neues Bild zur Bilderliste des Projekts hinzufügen</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Add all available images from the folder to the project. If you have to add a lot of images stored in the same folder at once then use this option</source>
        <translation>Alle Bilder des Ordners zum Projekt hinzufügen. Nutzen Sie dies, wenn viele Bilder aus demselben Ordner auf einmal hinzukommen sollen</translation>
    </message>
    <message>
        <source>Move image up</source>
        <translation>Bild nach oben</translation>
    </message>
    <message>
        <source>Move the image file up in the list close to the start of the document</source>
        <translation>Das Bild in der Liste nach oben, näher an den Anfang des Dokuments verschieben</translation>
    </message>
    <message>
        <source>Move image down</source>
        <translation>Bild nach unten</translation>
    </message>
    <message>
        <source>Move the image down closer to the end of the document.</source>
        <translation>Das Bild nach unten, näher an das Ende des Dokuments verschieben.</translation>
    </message>
    <message>
        <source>Clear images list</source>
        <translation>Bilderliste leeren</translation>
    </message>
    <message>
        <source>Clear the list of the images which you added to the project</source>
        <translation>Die Liste der Bilder leeren, die Sie dem Projekt hinzugefügt haben</translation>
    </message>
    <message>
        <source>Remove image</source>
        <translation>Bild entfernen</translation>
    </message>
    <message>
        <source>Remove image from the list if you don&apos;t want to include it to the resulting PDF document.</source>
        <translation>Das Bild aus der Liste entfernen, wenn es nicht in das PDF-Dokument soll.</translation>
    </message>
    <message>
        <source>PDF quality</source>
        <translation>PDF-Qualität</translation>
    </message>
    <message>
        <source>Specify the quality of the resulting PDF file. The size of the file will grow when you increase the quality</source>
        <translation>Die Qualität der PDF-Datei festlegen. Mit höherer Qualität wird die Datei größer</translation>
    </message>
    <message>
        <source>Produce PDF document</source>
        <translation>PDF-Dokument erstellen</translation>
    </message>
    <message>
        <source>Click this button to start conversion process.</source>
        <translation>Klicken Sie hier, um die Umwandlung zu starten.</translation>
    </message>
    <message>
        <source>Mosaro</source>
        <translation>Mosaro</translation>
    </message>
    <message>
        <source>Click here to open or save the project or to access the application options </source>
        <translation>Klicken Sie hier, um das Projekt zu öffnen oder zu speichern oder die Programmoptionen aufzurufen</translation>
    </message>
    <message>
        <source>Mosaro home</source>
        <translation>Mosaro-Startseite</translation>
    </message>
    <message>
        <source>Visit Mosaro&apos;s home page to read how to use the program and what is new.</source>
        <translation>Die Startseite von Mosaro besuchen: Bedienung des Programms und Neuigkeiten.</translation>
    </message>
    <message>
        <source>Work progress</source>
        <translation>Arbeitsfortschritt</translation>
    </message>
    <message>
        <source>The JPEG to PDF conversion indicator</source>
        <translation>Fortschritt der Umwandlung von JPEG in PDF</translation>
    </message>
    <message>
        <source>Images List</source>
        <translation>Bilderliste</translation>
    </message>
    <message>
        <source>The list of the images which will be added to PDF document. You can drag images here from the file manager, rearrange it or remove from the list</source>
        <translation>Die Liste der Bilder, die in das PDF-Dokument kommen. Sie können Bilder aus der Dateiverwaltung hierher ziehen, sie umordnen oder aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Specify the folder where the resulting PDF file will be stored.</source>
        <translation>Den Ordner festlegen, in dem die PDF-Datei gespeichert wird.</translation>
    </message>
    <message>
        <source>PDF file name</source>
        <translation>Name der PDF-Datei</translation>
    </message>
    <message>
        <source>Specify the name of the resulting file. If the option to produce the every file to separate PDF file is not selected one file is produced with given name</source>
        <translation>Den Namen der Ergebnisdatei festlegen. Ist die Option, jedes Bild als eigene PDF-Datei zu speichern, nicht gewählt, entsteht eine Datei mit diesem Namen</translation>
    </message>
    <message>
        <source>More help: click &quot;Mosaro home&quot; in the status bar</source>
        <translation>Mehr Hilfe: in der Statusleiste auf „Mosaro-Startseite“ klicken</translation>
    </message>
</context>
<context>
    <name>mosaro::THomePage</name>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Prepare conversion</source>
        <translation>Umwandlung vorbereiten</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Move and remove</source>
        <translation>Verschieben und entfernen</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Sortieren</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Vorschaubilder</translation>
    </message>
</context>
<context>
    <name>mosaro::TImageListModel</name>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>File location</source>
        <translation>Speicherort</translation>
    </message>
</context>
<context>
    <name>mosaro::TJobPresenter</name>
    <message>
        <source>The conversion was stopped; the PDF that was being written was not kept.</source>
        <translation>Die Umwandlung wurde abgebrochen; das begonnene PDF wurde nicht behalten.</translation>
    </message>
    <message>
        <source>These images could not be read and have no page:</source>
        <translation>Diese Bilder konnten nicht gelesen werden und haben keine Seite:</translation>
    </message>
    <message>
        <source>The text of these pages could not be read; they are not searchable:</source>
        <translation>Der Text dieser Seiten konnte nicht gelesen werden; sie sind nicht durchsuchbar:</translation>
    </message>
    <message>
        <source>These pictures were too large or too small for a PDF page at their size; their pages were fitted:</source>
        <translation>Diese Bilder waren in ihrer Größe zu groß oder zu klein für eine PDF-Seite; ihre Seiten wurden angepasst:</translation>
    </message>
    <message>
        <source>The conversion ended before these images were tried:</source>
        <translation>Die Umwandlung endete, bevor diese Bilder versucht wurden:</translation>
    </message>
    <message>
        <source>Several images were written to the same PDF; it holds the last of them:</source>
        <translation>Mehrere Bilder wurden in dasselbe PDF geschrieben; es enthält das letzte von ihnen:</translation>
    </message>
    <message>
        <source>No PDF was written.</source>
        <translation>Es wurde kein PDF geschrieben.</translation>
    </message>
    <message>
        <source>Saved 1 page to</source>
        <translation>1 Seite gespeichert in</translation>
    </message>
    <message>
        <source>Saved %1 pages to</source>
        <translation>%1 Seiten gespeichert in</translation>
    </message>
    <message>
        <source>Saved %1 PDF files to</source>
        <translation>%1 PDF-Dateien gespeichert in</translation>
    </message>
    <message>
        <source>Saved %1 PDF files beside their images, the first</source>
        <translation>%1 PDF-Dateien neben ihren Bildern gespeichert, die erste</translation>
    </message>
    <message>
        <source>No program to open it was found.</source>
        <translation>Es wurde kein Programm gefunden, das sie öffnet.</translation>
    </message>
</context>
<context>
    <name>mosaro::TMosaroMain</name>
    <message>
        <source>Divider between the list and the page preview</source>
        <translation>Trenner zwischen der Liste und der Seitenvorschau</translation>
    </message>
    <message>
        <source>New Project</source>
        <translation>Neues Projekt</translation>
    </message>
    <message>
        <source>Create new project</source>
        <translation>Neues Projekt anlegen</translation>
    </message>
    <message>
        <source>Open Project...</source>
        <translation>Projekt öffnen...</translation>
    </message>
    <message>
        <source>Open existing project</source>
        <translation>Vorhandenes Projekt öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save the project to the file</source>
        <translation>Das Projekt in die Datei speichern</translation>
    </message>
    <message>
        <source>Save Project As...</source>
        <translation>Projekt speichern unter...</translation>
    </message>
    <message>
        <source>Save the project with the different name</source>
        <translation>Das Projekt unter einem anderen Namen speichern</translation>
    </message>
    <message>
        <source>Printer Setup</source>
        <translation>Druckereinrichtung</translation>
    </message>
    <message>
        <source>Configure printer</source>
        <translation>Drucker einrichten</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Drucken...</translation>
    </message>
    <message>
        <source>Print the images list</source>
        <translation>Die Bilderliste drucken</translation>
    </message>
    <message>
        <source>Close Mosaro</source>
        <translation>Mosaro schließen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Move Image Up</source>
        <translation>Bild nach oben</translation>
    </message>
    <message>
        <source>Move Image Down</source>
        <translation>Bild nach unten</translation>
    </message>
    <message>
        <source>Remove Image</source>
        <translation>Bild entfernen</translation>
    </message>
    <message>
        <source>Remove the image from the project</source>
        <translation>Das Bild aus dem Projekt entfernen</translation>
    </message>
    <message>
        <source>Clear Images List</source>
        <translation>Bilderliste leeren</translation>
    </message>
    <message>
        <source>Clear images list</source>
        <translation>Bilderliste leeren</translation>
    </message>
    <message>
        <source>Insert Image</source>
        <translation>Bild einfügen</translation>
    </message>
    <message>
        <source>Add an image to the project</source>
        <translation>Ein Bild zum Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Insert Folder</source>
        <translation>Ordner einfügen</translation>
    </message>
    <message>
        <source>Add images from the folder to the project</source>
        <translation>Bilder aus dem Ordner zum Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Preview Image</source>
        <translation>Bildvorschau</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stop the conversion after the current image</source>
        <translation>Die Umwandlung nach dem aktuellen Bild anhalten</translation>
    </message>
    <message>
        <source>Sort by Name</source>
        <translation>Nach Name sortieren</translation>
    </message>
    <message>
        <source>Sort the images by their file names</source>
        <translation>Die Bilder nach ihren Dateinamen sortieren</translation>
    </message>
    <message>
        <source>Sort by Date Taken</source>
        <translation>Nach Aufnahmedatum sortieren</translation>
    </message>
    <message>
        <source>Sort the images by the date the photos were taken</source>
        <translation>Die Bilder nach dem Aufnahmedatum der Fotos sortieren</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>Reihenfolge umkehren</translation>
    </message>
    <message>
        <source>Put the images in the opposite order</source>
        <translation>Die Bilder in umgekehrte Reihenfolge bringen</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>Print Project List</source>
        <translation>Projektliste drucken</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>About Mosaro</source>
        <translation>Über Mosaro</translation>
    </message>
    <message>
        <source>Mosaro</source>
        <translation>Mosaro</translation>
    </message>
    <message>
        <source>Mosaro: pictures to PDF, free</source>
        <translation>Mosaro: Bilder zu PDF, frei</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Make PDF</source>
        <translation>PDF erstellen</translation>
    </message>
    <message>
        <source>Convert JPEG to PDF</source>
        <translation>JPEG in PDF umwandeln</translation>
    </message>
    <message>
        <source>Images list</source>
        <translation>Bilderliste</translation>
    </message>
    <message>
        <source>Mosaro (Freeware)</source>
        <translation>Mosaro (Freeware)</translation>
    </message>
    <message>
        <source>Convert images to PDF</source>
        <translation>Bilder in PDF umwandeln</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Select Images Folder</source>
        <translation>Bilderordner auswählen</translation>
    </message>
    <message numerus="yes">
        <source>Entries of %1 left out because their paths are longer than a path can be: %n.</source>
        <translation>
            <numerusform>Einträge von %1 ausgelassen, weil ihre Pfade länger sind, als ein Pfad sein kann: %n.</numerusform>
            <numerusform>Einträge von %1 ausgelassen, weil ihre Pfade länger sind, als ein Pfad sein kann: %n.</numerusform>
        </translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Vorschaubilder</translation>
    </message>
    <message>
        <source>Show the images as thumbnails</source>
        <translation>Die Bilder als Vorschaubilder zeigen</translation>
    </message>
    <message>
        <source>Page Preview</source>
        <translation>Seitenvorschau</translation>
    </message>
    <message>
        <source>Show the page of the selected image beside the list</source>
        <translation>Die Seite des gewählten Bildes neben der Liste zeigen</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Projekt öffnen</translation>
    </message>
    <message>
        <source>Add Picture</source>
        <translation>Bild hinzufügen</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Clear List</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
</context>
<context>
    <name>mosaro::TMosaroStatusBar</name>
    <message>
        <source>Work progress</source>
        <translation>Arbeitsfortschritt</translation>
    </message>
    <message>
        <source>image %1 of %2</source>
        <translation>Bild %1 von %2</translation>
    </message>
    <message>
        <source>1 image</source>
        <translation>1 Bild</translation>
    </message>
    <message>
        <source>%1 images</source>
        <translation>%1 Bilder</translation>
    </message>
</context>
<context>
    <name>mosaro::TOptionTable</name>
    <message>
        <source>The JPEG quality of photos: JPEG files below 100 (at 100 they go into the PDF unchanged), HEIC and lossy WebP photos always (at 100 as 95); other pictures stay lossless</source>
        <translation>Die JPEG-Qualität von Fotos: JPEG-Dateien unter 100 (bei 100 kommen sie unverändert ins PDF), HEIC- und verlustbehaftete WebP-Fotos immer (bei 100 mit 95); andere Bilder bleiben verlustfrei</translation>
    </message>
    <message>
        <source>Keep photos lossless</source>
        <translation>Fotos verlustfrei behalten</translation>
    </message>
    <message>
        <source>Store HEIC and lossy WebP photos without loss instead of as JPEG: nothing more is kept of them, but the PDF grows several times</source>
        <translation>HEIC- und verlustbehaftete WebP-Fotos verlustfrei statt als JPEG speichern: Es bleibt nicht mehr von ihnen erhalten, aber das PDF wird um ein Vielfaches größer</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Make text searchable</source>
        <translation>Text durchsuchbar machen</translation>
    </message>
    <message>
        <source>Read the text of every page and put it invisibly over the picture, so that the PDF can be searched, copied from and read aloud</source>
        <translation>Den Text jeder Seite lesen und unsichtbar über das Bild legen, damit das PDF durchsucht, daraus kopiert und vorgelesen werden kann</translation>
    </message>
    <message>
        <source>Text language</source>
        <translation>Sprache des Textes</translation>
    </message>
    <message>
        <source>The language of the text to read on the pages (the list shows the installed ones)</source>
        <translation>Die Sprache des Textes auf den Seiten (die Liste zeigt die installierten)</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Tschechisch</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>Dänisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>Finnisch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Niederländisch</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>Norwegisch</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polnisch</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portugiesisch</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>Schwedisch</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>Türkisch</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Ukrainisch</translation>
    </message>
    <message>
        <source>Margins</source>
        <translation>Ränder</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Page Layout</source>
        <translation>Seitenlayout</translation>
    </message>
    <message>
        <source>Save every image to separate PDF file</source>
        <translation>Jedes Bild als eigene PDF-Datei speichern</translation>
    </message>
    <message>
        <source>Separate images</source>
        <translation>Einzelne Bilder</translation>
    </message>
    <message>
        <source>Convert one image file to one PDF file. It will convert all image files into separate PDF files.</source>
        <translation>Eine Bilddatei in eine PDF-Datei umwandeln. Alle Bilddateien werden in eigene PDF-Dateien umgewandelt.</translation>
    </message>
    <message>
        <source>Save to the same folder</source>
        <translation>Im selben Ordner speichern</translation>
    </message>
    <message>
        <source>The output folder is the same as input folder. This option is only valid if you selected to convert the separate images to PDF files</source>
        <translation>Der Ausgabeordner ist der Ordner des Bildes. Diese Option gilt nur, wenn jedes Bild in eine eigene PDF-Datei umgewandelt wird</translation>
    </message>
    <message>
        <source>Turn photos upright</source>
        <translation>Fotos aufrecht drehen</translation>
    </message>
    <message>
        <source>Show photos upright as the camera recorded how it was held</source>
        <translation>Fotos so aufrecht zeigen, wie die Kamera ihre Haltung aufgezeichnet hat</translation>
    </message>
    <message>
        <source>PDF document quality</source>
        <translation>Qualität des PDF-Dokuments</translation>
    </message>
    <message>
        <source>Stretch small images</source>
        <translation>Kleine Bilder strecken</translation>
    </message>
    <message>
        <source>Stretch the images smaller than the page size to the size of the page taking in account the value of the offsets</source>
        <translation>Bilder, die kleiner als die Seite sind, unter Beachtung der Ränder auf Seitengröße strecken</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>Portrait Layout</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>Produce PDF pages in portrait orientation</source>
        <translation>PDF-Seiten im Hochformat erzeugen</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Landscape Layout</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Produce PDF pages in landscape orientation</source>
        <translation>PDF-Seiten im Querformat erzeugen</translation>
    </message>
    <message>
        <source>Paper size</source>
        <translation>Papierformat</translation>
    </message>
    <message>
        <source>The size of the PDF pages</source>
        <translation>Die Größe der PDF-Seiten</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>Fit every picture to the page, or print it at its real size where it fits</source>
        <translation>Jedes Bild an die Seite anpassen oder, wo es passt, in seiner wirklichen Größe drucken</translation>
    </message>
    <message>
        <source>Fit to page</source>
        <translation>An Seite anpassen</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Left Margin</source>
        <translation>Linker Rand</translation>
    </message>
    <message>
        <source>Right Margin</source>
        <translation>Rechter Rand</translation>
    </message>
    <message>
        <source>Top Margin</source>
        <translation>Oberer Rand</translation>
    </message>
    <message>
        <source>Bottom Margin</source>
        <translation>Unterer Rand</translation>
    </message>
</context>
<context>
    <name>mosaro::TOptionsPage</name>
    <message>
        <source>Output options</source>
        <translation>Ausgabeoptionen</translation>
    </message>
    <message>
        <source>Fit page to image</source>
        <translation>Seite an Bild anpassen</translation>
    </message>
    <message>
        <source>Custom size</source>
        <translation>Eigene Größe</translation>
    </message>
    <message>
        <source>Paper width</source>
        <translation>Papierbreite</translation>
    </message>
    <message>
        <source>The width of a custom paper in millimetres</source>
        <translation>Die Breite eines eigenen Papierformats in Millimetern</translation>
    </message>
    <message>
        <source>Paper height</source>
        <translation>Papierhöhe</translation>
    </message>
    <message>
        <source>The height of a custom paper in millimetres</source>
        <translation>Die Höhe eines eigenen Papierformats in Millimetern</translation>
    </message>
</context>
<context>
    <name>mosaro::TPagePreview</name>
    <message>
        <source>Page preview</source>
        <translation>Seitenvorschau</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Page size and resolution</source>
        <translation>Seitengröße und Auflösung</translation>
    </message>
    <message>
        <source>Page warning</source>
        <translation>Warnung zur Seite</translation>
    </message>
    <message>
        <source>Preview hint</source>
        <translation>Hinweis zur Vorschau</translation>
    </message>
    <message>
        <source>Enlarged to %1 dpi: the page may look blurred</source>
        <translation>Auf %1 dpi vergrößert: die Seite kann unscharf wirken</translation>
    </message>
    <message>
        <source>Select an image in the list to see its page.</source>
        <translation>Wählen Sie ein Bild in der Liste, um seine Seite zu sehen.</translation>
    </message>
    <message>
        <source>This file cannot be read as an image: it will get no page.</source>
        <translation>Diese Datei ist kein lesbares Bild: sie erhält keine Seite.</translation>
    </message>
    <message>
        <source>%1 portrait</source>
        <translation>%1 Hochformat</translation>
    </message>
    <message>
        <source>%1 landscape</source>
        <translation>%1 Querformat</translation>
    </message>
    <message>
        <source>%1 x %2 mm portrait</source>
        <translation>%1 x %2 mm Hochformat</translation>
    </message>
    <message>
        <source>%1 x %2 mm landscape</source>
        <translation>%1 x %2 mm Querformat</translation>
    </message>
    <message>
        <source>Fits the picture: %1 x %2 mm</source>
        <translation>Passend zum Bild: %1 x %2 mm</translation>
    </message>
    <message>
        <source>Each page the size of its picture</source>
        <translation>Jede Seite in der Größe ihres Bildes</translation>
    </message>
    <message>
        <source>%1, %2 dpi</source>
        <translation>%1, %2 dpi</translation>
    </message>
</context>
<context>
    <name>mosaro::TRunPage</name>
    <message>
        <source>Make PDF file(s)</source>
        <translation>PDF-Datei(en) erstellen</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Output file name</source>
        <translation>Name der Ausgabedatei</translation>
    </message>
    <message>
        <source>Each PDF is saved beside its image, named after it.</source>
        <translation>Jede PDF-Datei wird neben ihrem Bild gespeichert und nach ihm benannt.</translation>
    </message>
    <message>
        <source>Each PDF is named after its image.</source>
        <translation>Jede PDF-Datei wird nach ihrem Bild benannt.</translation>
    </message>
</context>
<context>
    <name>mosaro::TStartupFiles</name>
    <message>
        <source>&lt;p&gt;These files were not added: each is missing, or is not a picture Mosaro reads, a folder or a project file (.list).&lt;/p&gt;&lt;ul&gt;%1&lt;/ul&gt;</source>
        <translation>&lt;p&gt;Diese Dateien wurden nicht hinzugefügt: Jede fehlt oder ist weder ein Bild, das Mosaro lesen kann, noch ein Ordner oder eine Projektdatei (.list).&lt;/p&gt;&lt;ul&gt;%1&lt;/ul&gt;</translation>
    </message>
</context>
<context>
    <name>mosaro::TListArea</name>
    <message>
        <source>Images list as thumbnails</source>
        <translation>Bilderliste als Vorschaubilder</translation>
    </message>
    <message>
        <source>Images list</source>
        <translation>Bilderliste</translation>
    </message>
    <message>
        <source>Add pictures or drop them here</source>
        <translation>Bilder hinzufügen oder hierher ziehen</translation>
    </message>
</context>
<context>
    <name>mosaro::TThumbnailStore</name>
    <message>
        <source>Loading thumbnail</source>
        <translation>Vorschaubild wird geladen</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Cannot be read: %1</source>
        <translation>Nicht lesbar: %1</translation>
    </message>
</context>
<context>
    <name>mosaro::TThumbnailsView</name>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Cannot be read</source>
        <translation>Nicht lesbar</translation>
    </message>
    <message>
        <source>No preview</source>
        <translation>Keine Vorschau</translation>
    </message>
</context>
</TS>
