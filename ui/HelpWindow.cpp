#include "ui/HelpWindow.h"

#include "ui/QtChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace mosaro {

QString InstalledReadme() {
    return QFileInfo(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                     QStringLiteral(MOSARO_DOC_DIR_FROM_BIN) + QStringLiteral("/README.md"))
        .absoluteFilePath();
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Mosaro Help"));
    auto* layout = MakeChild<QVBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    View = MakeChild<QTextBrowser>(layout);
    View->setObjectName(QStringLiteral("HelpText"));
    View->setAccessibleName(tr("Mosaro Help"));
    View->setOpenExternalLinks(true);
    // No larger than the screen the program is on.
    const QSize designed(760, 560);
    resize(screen() != nullptr ? designed.boundedTo(screen()->availableGeometry().size())
                               : designed);
}

void THelpWindow::Load(const QString& path) {
    SourcePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        View->setPlainText(tr("The help file was not found beside the program: %1").arg(path));
        return;
    }
    // Pictures and links of the README are relative to its folder.
    const QString folder = QFileInfo(path).absolutePath();
    View->setSearchPaths({folder});
    View->document()->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    View->setMarkdown(QString::fromUtf8(file.readAll()));
    // Code lines wrap like the prose, so the help never needs scrolling sideways.
    View->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor cursor(View->document());
    for (QTextBlock block = View->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines()) {
            QTextBlockFormat format = block.blockFormat();
            format.setNonBreakableLines(false);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
}

} // namespace mosaro
