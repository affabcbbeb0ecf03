#pragma once

#include "core/ConversionOptions.h"
#include "core/PageDescription.h"
#include "core/PageLayout.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace mosaro {

// The page the job will make of one picture: the paper in proportion, its margins drawn
// lightly and the picture turned upright in the place the page rule (LayOutPage) gives it;
// under it the page as words ("A4 portrait, 213 dpi") and a warning when the picture will
// look blurred. Without a picture it shows the empty page and a hint; a file that is no
// readable picture is said to be one. The picture's size, resolution and orientation and a
// small copy of it are read on a worker thread, so the window never waits for a file, and
// read as the job reads them: by its route and with the project's own decoders only.
class TPagePreview : public QWidget {
    Q_OBJECT
public:
    explicit TPagePreview(QWidget* parent = nullptr);
    ~TPagePreview() override;

    // Shows the page of the picture at path; an empty path shows the empty page.
    void ShowPicture(const std::string& path);
    // Lays the page out again with these options (as stored; the job's check is applied).
    void SetOptions(const TConversionOptions& options);

    // The width the pane asks for beside the list (a stored width; below 1 a default).
    void SetPreferredWidth(int width);
    QSize sizeHint() const override;

    const std::string& PicturePath() const { return Path; }
    // The picture's place as last painted, in points from the page's lower-left corner, y up
    // (as a PDF places it); empty while no picture is on the page.
    std::optional<QRectF> PaintedPictureInPoints() const { return PaintedPicture; }
    QString DescriptionText() const;
    QString WarningText() const;
    QString HintText() const;
    // The picture as it is drawn on the page (turned upright); null while none is.
    const QImage& ShownPicture() const { return Upright; }

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // The page of the current picture has been painted once its file was read (with the
    // picture, or saying that it cannot be read).
    void PicturePainted();

private:
    class TCanvas;
    friend class TCanvas;
    struct TLoaded;

    // Reads the picture at Path on the worker, as the job with the options' quality would.
    void Load();
    void Receive(std::uint64_t request, const std::shared_ptr<TLoaded>& loaded);
    // The page for the options and what is known of the picture, and the words under it.
    void LayOut();
    // The page's description in the user's language: "A4 portrait, 213 dpi".
    QString PageText(const TPageDescription& description) const;
    void Painted(const std::optional<QRectF>& picture);
    // Gives the canvas the page's height at the pane's width, within the pane.
    void FitCanvas();

    std::string Path;
    TConversionOptions Options;
    std::shared_ptr<TLoaded> Loaded;
    // The job's JPEG quality the picture was read for.
    int LoadedQuality = 0;
    int PreferredWidth = 0;
    bool Loading = false;
    bool Reported = true;
    // The picture turned upright, for the orientation it was turned for.
    QImage Upright;
    int UprightOrientation = 0;
    std::optional<TPageLayout> Layout;
    std::optional<QRectF> PaintedPicture;

    TCanvas* Canvas = nullptr;
    QLabel* Description = nullptr;
    QLabel* Warning = nullptr;
    QLabel* Hint = nullptr;
    // The latest request: a worker passes over requests that came before it.
    std::shared_ptr<std::atomic<std::uint64_t>> Latest;
    QThreadPool Workers;
};

} // namespace mosaro
