/*
 * Builds the About text from the version strings that the linked zlib, libjpeg, libpng and libtiff
 * report, plus the Qt run-time version and MOSARO_VERSION. ShowAboutBox shows that text as an
 * information message over the given parent.
 */
#include "ui/AboutBox.h"

#include "ui/ErrorDisplay.h"

#include <QCoreApplication>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace mosaro {

namespace {

// The two-step stringify expands a macro argument to its value before turning it into a string
// literal.
#define MOSARO_STRINGIFY_VALUE(x) #x
#define MOSARO_STRINGIFY(x) MOSARO_STRINGIFY_VALUE(x)

// libtiff names itself in the first line of its version text ("LIBTIFF, Version 4.5.0").
QString TiffVersion() {
    // Only the first line is kept. The text after its last space is returned, and a line with no
    // space is returned whole.
    const QString text = QString::fromLatin1(TIFFGetVersion()).section(QLatin1Char('\n'), 0, 0);
    const qsizetype at = text.lastIndexOf(QLatin1Char(' '));
    return at < 0 ? text : text.mid(at + 1);
}

// libjpeg-turbo defines LIBJPEG_TURBO_VERSION as a bare token. Other libjpeg builds fall back to
// the number JPEG_LIB_VERSION.
QString JpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION
    return QStringLiteral(MOSARO_STRINGIFY(LIBJPEG_TURBO_VERSION));
#else
    return QString::number(JPEG_LIB_VERSION);
#endif
}

} // namespace

QString AboutText() {
    const QString libraries =
        QStringLiteral("zlib %1, libjpeg-turbo %2, libpng %3, libtiff %4")
            .arg(QString::fromLatin1(zlibVersion()), JpegVersion(),
                 QString::fromLatin1(png_get_libpng_ver(nullptr)), TiffVersion());
    // %1 is the program version, %2 the Qt version in use and %3 the library list.
    return QCoreApplication::translate("mosaro::TAboutBox",
                                       "<h3>Mosaro %1</h3>"
                                       "<p>Turns pictures into PDF documents with its own PDF "
                                       "engine.</p>"
                                       "<p>Copyright (c) 2026 the Mosaro developers.<br>"
                                       "Free software under the MIT licence.</p>"
                                       "<p>Runs on Qt %2.<br>Uses %3.</p>")
        .arg(QStringLiteral(MOSARO_VERSION), QString::fromLatin1(qVersion()), libraries);
}

void ShowAboutBox(QWidget* parent) {
    ShowMessage(parent, TMessageKind::Information, AboutText());
}

} // namespace mosaro
