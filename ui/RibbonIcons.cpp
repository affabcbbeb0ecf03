/*
 * Draws each ribbon picture in code with QPainter, composing a few shape helpers on a 32-unit
 * grid: page, picture, folder, badge, arrow, PDF page, printer, gear and floppy. Render scales the
 * painter so that these grid coordinates fill a square pixmap of any size. RibbonIcon gathers five
 * such renderings into one QIcon, so Qt can use the one closest to the size asked for. Each helper
 * sets its own pen and brush before drawing and leaves them set afterwards. Each icon case in
 * DrawIcon draws its shapes in order, so later shapes paint over earlier ones.
 */
#include "ui/RibbonIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace mosaro {

namespace {

// Every picture is drawn on a 32 x 32 grid and scaled to the pixmap's size.
constexpr double Grid = 32.0;

const QColor Outline(60, 70, 90);
const QColor Paper(255, 255, 255);
const QColor FolderYellow(240, 196, 70);
const QColor FolderDark(204, 150, 40);
const QColor ArrowBlue(40, 110, 210);
const QColor PlusGreen(40, 160, 70);
const QColor RemoveRed(210, 50, 50);
const QColor Sky(120, 180, 235);
const QColor Hill(80, 160, 80);
const QColor Sun(250, 200, 60);

// Round caps and joins keep the thin outlines smooth where segments meet at small sizes.
QPen OutlinePen(double width = 1.2) {
    return {Outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
}

void DrawPage(QPainter& p, const QRectF& r, const QColor& fill = Paper) {
    // The folded corner is 30% of the page's width: a page 19 wide gets a fold of 5.7 along both
    // the top and the right edges.
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(OutlinePen());
    p.setBrush(fill);
    p.drawPath(path);
    // The fold's triangle is painted over the page in a lighter tint, with its two edges inside
    // the page's cut corner.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(225, 230, 238));
    p.drawPath(corner);
}

void DrawTextLines(QPainter& p, const QRectF& r, int count) {
    p.setPen(QPen(QColor(150, 160, 180), 1.2));
    for (int i = 0; i < count; ++i) {
        // The lines divide the height into count plus 1 equal steps, so none falls on an edge: top
        // 10, height 16 and count 3 give y values of 14, 18 and 22.
        const double y = r.top() + (i + 1) * r.height() / (count + 1);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

void DrawPicture(QPainter& p, const QRectF& r) {
    p.setPen(OutlinePen());
    p.setBrush(Sky);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.save();
    // The clip is inset by 0.6 so that the sun and hills stay inside the rounded frame.
    p.setClipRect(r.adjusted(0.6, 0.6, -0.6, -0.6));
    p.setPen(Qt::NoPen);
    p.setBrush(Sun);
    // The sun's centre is 72% across and 30% down, with a radius of 11% of the width.
    p.drawEllipse(QPointF(r.right() - r.width() * 0.28, r.top() + r.height() * 0.3),
                  r.width() * 0.11, r.width() * 0.11);
    p.setBrush(Hill);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    // The hills start 35% above the bottom at the left edge, rise and fall through two curves, and
    // end 30% above the bottom at the right edge; the shape is closed along the bottom.
    hills.lineTo(r.left(), r.bottom() - r.height() * 0.35);
    hills.quadTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.25,
                 r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
    hills.quadTo(r.left() + r.width() * 0.8, r.bottom() - r.height() * 0.5, r.right(),
                 r.bottom() - r.height() * 0.3);
    hills.lineTo(r.right(), r.bottom());
    hills.closeSubpath();
    p.drawPath(hills);
    p.restore();
    // The frame is stroked again with no brush, so the sky fill and the hills do not cover its
    // outline.
    p.setPen(OutlinePen());
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 1.5, 1.5);
}

void DrawFolder(QPainter& p, const QRectF& r) {
    QPainterPath back;
    // The tab heights use fixed offsets of 2, 5 and 9 grid units rather than fractions of the
    // rectangle, so they are the same for any folder size.
    back.moveTo(r.left(), r.top() + 2);
    back.lineTo(r.left() + r.width() * 0.38, r.top() + 2);
    back.lineTo(r.left() + r.width() * 0.46, r.top() + 5);
    back.lineTo(r.right(), r.top() + 5);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(OutlinePen());
    p.setBrush(FolderDark);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(r.left(), r.bottom());
    // The front piece's left edge slants from the bottom corner to 10% across, and its top reaches
    // one unit past the back's right edge.
    front.lineTo(r.left() + r.width() * 0.1, r.top() + 9);
    front.lineTo(r.right() + 1, r.top() + 9);
    front.lineTo(r.right(), r.bottom());
    front.closeSubpath();
    p.setBrush(FolderYellow);
    p.drawPath(front);
}

// A small round badge in a corner: a plus, a minus or a cross.
enum class TBadge { Plus, Minus, Cross };

void DrawBadge(QPainter& p, const QPointF& centre, const QColor& colour, TBadge badge) {
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(colour);
    // A disc of radius 7 with a white rim sets the badge off from whatever it overlaps.
    p.drawEllipse(centre, 7.0, 7.0);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    const double a = 3.6;
    switch (badge) {
    case TBadge::Plus:
        p.drawLine(centre + QPointF(-a, 0), centre + QPointF(a, 0));
        p.drawLine(centre + QPointF(0, -a), centre + QPointF(0, a));
        break;
    case TBadge::Minus:
        p.drawLine(centre + QPointF(-a, 0), centre + QPointF(a, 0));
        break;
    case TBadge::Cross:
        // The diagonal arms are scaled by 0.8, so their ends lie about 4.1 from the centre, close
        // to the 3.6 of the straight arms.
        p.drawLine(centre + QPointF(-a * 0.8, -a * 0.8), centre + QPointF(a * 0.8, a * 0.8));
        p.drawLine(centre + QPointF(-a * 0.8, a * 0.8), centre + QPointF(a * 0.8, -a * 0.8));
        break;
    }
}

void DrawArrow(QPainter& p, bool up, const QColor& colour, const QRectF& r) {
    const double cx = r.center().x();
    const double w = r.width();
    QPolygonF arrow;
    if (up) {
        // The head takes half the width in height below the tip, and the shaft is 40% of the
        // width: a rectangle 22 wide has its head end 11 below the tip and a shaft 8.8 wide.
        arrow << QPointF(cx, r.top()) << QPointF(r.right(), r.top() + w * 0.5)
              << QPointF(cx + w * 0.2, r.top() + w * 0.5) << QPointF(cx + w * 0.2, r.bottom())
              << QPointF(cx - w * 0.2, r.bottom()) << QPointF(cx - w * 0.2, r.top() + w * 0.5)
              << QPointF(r.left(), r.top() + w * 0.5);
    } else {
        arrow << QPointF(cx, r.bottom()) << QPointF(r.right(), r.bottom() - w * 0.5)
              << QPointF(cx + w * 0.2, r.bottom() - w * 0.5) << QPointF(cx + w * 0.2, r.top())
              << QPointF(cx - w * 0.2, r.top()) << QPointF(cx - w * 0.2, r.bottom() - w * 0.5)
              << QPointF(r.left(), r.bottom() - w * 0.5);
    }
    // The outline is a darker shade of the fill, so arrows in different colours keep a matching
    // edge.
    p.setPen(QPen(colour.darker(140), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPolygon(arrow);
}

void DrawPdfPage(QPainter& p, const QRectF& r) {
    DrawPage(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(RemoveRed);
    // The band starts 3 units left of the page and ends 1 unit short of its right edge, with 30%
    // of the page's height beginning halfway down.
    const QRectF band(r.left() - 3, r.top() + r.height() * 0.5, r.width() + 2, r.height() * 0.3);
    p.drawRoundedRect(band, 1.5, 1.5);
    QFont font;
    font.setBold(true);
    // The text is 85% of the band's height, truncated to whole pixels: a page 27 high gives a band
    // of 8.1 and a text size of 6.
    font.setPixelSize(static_cast<int>(band.height() * 0.85));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, QStringLiteral("PDF"));
}

void DrawPrinter(QPainter& p) {
    // The sheet is drawn first, so the housing drawn next covers its lower part.
    DrawPage(p, QRectF(9, 3, 14, 12));
    p.setPen(OutlinePen());
    p.setBrush(QColor(200, 205, 215));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    p.setBrush(Paper);
    // The output sheet is painted over the housing's lower edge, with two text lines on it.
    p.drawRect(QRectF(8, 19, 16, 10));
    DrawTextLines(p, QRectF(10, 19, 12, 10), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(PlusGreen);
    p.drawEllipse(QPointF(25, 15.5), 1.3, 1.3);
}

void DrawGear(QPainter& p, const QPointF& c, double radius) {
    QPainterPath gear;
    const int teeth = 8;
    // The 16 points alternate between a tooth's tip at full radius and a gap's root at 78%; each
    // is a pair of points 0.18 radians on either side of i times pi over 8.
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = i * 3.14159265 / teeth;
        const double rr = (i % 2 == 0) ? radius : radius * 0.78;
        const double a1 = angle - 0.18;
        const double a2 = angle + 0.18;
        const QPointF p1 = c + QPointF(rr * std::cos(a1), rr * std::sin(a1));
        const QPointF p2 = c + QPointF(rr * std::cos(a2), rr * std::sin(a2));
        if (i == 0) {
            gear.moveTo(p1);
        } else {
            gear.lineTo(p1);
        }
        gear.lineTo(p2);
    }
    gear.closeSubpath();
    // The inner circle of 35% radius, filled with the odd-even rule, leaves a hole in the gear's
    // middle: a radius of 13 gives roots at 10.14 and a hole of 4.55.
    gear.addEllipse(c, radius * 0.35, radius * 0.35);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(OutlinePen());
    p.setBrush(QColor(150, 160, 178));
    p.drawPath(gear);
}

void DrawFloppy(QPainter& p, const QRectF& r) {
    p.setPen(OutlinePen());
    p.setBrush(ArrowBlue);
    p.drawRoundedRect(r, 2, 2);
    // The label takes the lower 45% of the body, from halfway down, and the shutter takes the
    // upper 30%, narrower and centred.
    p.setBrush(Paper);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.5, r.width() * 0.6,
                      r.height() * 0.45));
    p.setBrush(QColor(210, 215, 225));
    p.drawRect(QRectF(r.left() + r.width() * 0.28, r.top(), r.width() * 0.44, r.height() * 0.3));
    DrawTextLines(p,
                  QRectF(r.left() + r.width() * 0.28, r.top() + r.height() * 0.5, r.width() * 0.44,
                         r.height() * 0.45),
                  2);
}

void DrawIcon(QPainter& p, TRibbonIcon which) {
    switch (which) {
    case TRibbonIcon::NewProject:
        DrawPage(p, QRectF(6, 3, 19, 26));
        DrawTextLines(p, QRectF(9, 10, 11, 16), 3);
        DrawBadge(p, QPointF(23, 23), PlusGreen, TBadge::Plus);
        break;
    case TRibbonIcon::OpenProject:
        DrawFolder(p, QRectF(3, 6, 26, 21));
        DrawArrow(p, true, PlusGreen, QRectF(17, 1, 12, 13));
        break;
    case TRibbonIcon::SaveProject:
        DrawFloppy(p, QRectF(4, 4, 24, 24));
        break;
    case TRibbonIcon::SaveProjectAs: {
        // A smaller disk than the plain Save picture leaves the lower right corner for the pencil.
        DrawFloppy(p, QRectF(2, 2, 22, 22));
        p.setPen(OutlinePen());
        p.setBrush(Sun);
        QPolygonF pencil;
        pencil << QPointF(17, 28) << QPointF(18, 23) << QPointF(27, 14) << QPointF(31, 18)
               << QPointF(22, 27);
        p.drawPolygon(pencil);
        break;
    }
    case TRibbonIcon::AddPicture:
        DrawPicture(p, QRectF(3, 5, 23, 19));
        DrawBadge(p, QPointF(24, 24), PlusGreen, TBadge::Plus);
        break;
    case TRibbonIcon::AddFolder:
        DrawFolder(p, QRectF(2, 5, 25, 20));
        DrawBadge(p, QPointF(24, 24), PlusGreen, TBadge::Plus);
        break;
    case TRibbonIcon::MoveUp:
        DrawArrow(p, true, ArrowBlue, QRectF(5, 3, 22, 26));
        break;
    case TRibbonIcon::MoveDown:
        DrawArrow(p, false, ArrowBlue, QRectF(5, 3, 22, 26));
        break;
    case TRibbonIcon::ClearList:
        DrawPage(p, QRectF(4, 3, 19, 25));
        DrawTextLines(p, QRectF(7, 7, 12, 19), 4);
        DrawBadge(p, QPointF(23, 23), RemoveRed, TBadge::Cross);
        break;
    case TRibbonIcon::Remove:
        DrawPicture(p, QRectF(3, 5, 23, 19));
        DrawBadge(p, QPointF(24, 24), RemoveRed, TBadge::Minus);
        break;
    case TRibbonIcon::Portrait:
        DrawPage(p, QRectF(7, 2, 18, 28));
        DrawPicture(p, QRectF(10, 9, 12, 10));
        break;
    case TRibbonIcon::Landscape:
        DrawPage(p, QRectF(2, 7, 28, 18));
        DrawPicture(p, QRectF(8, 11, 14, 10));
        break;
    case TRibbonIcon::MakePdf:
        DrawPdfPage(p, QRectF(8, 2, 20, 27));
        p.setPen(QPen(PlusGreen.darker(130), 1));
        p.setBrush(PlusGreen);
        p.drawPolygon(QPolygonF() << QPointF(1, 8) << QPointF(9, 13) << QPointF(1, 18));
        break;
    case TRibbonIcon::Stop: {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // The half-step offset puts the vertices at 22.5, 67.5 degrees and so on, which makes
            // the octagon's top, bottom and sides flat edges.
            const double angle = (i + 0.5) * 3.14159265 / 4;
            octagon << QPointF(16 + 13 * std::cos(angle), 16 + 13 * std::sin(angle));
        }
        p.setPen(QPen(RemoveRed.darker(140), 1.2));
        p.setBrush(RemoveRed);
        p.drawPolygon(octagon);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 10, 12, 12));
        break;
    }
    case TRibbonIcon::Print:
        DrawPrinter(p);
        break;
    case TRibbonIcon::PrintSetup:
        DrawPrinter(p);
        DrawGear(p, QPointF(24, 9), 7);
        break;
    case TRibbonIcon::Exit: {
        p.setPen(OutlinePen());
        p.setBrush(QColor(160, 110, 70));
        p.drawRect(QRectF(5, 3, 16, 26));
        p.setBrush(QColor(120, 80, 50));
        p.drawPolygon(QPolygonF() << QPointF(5, 3) << QPointF(14, 6) << QPointF(14, 29)
                                  << QPointF(5, 29));
        DrawArrow(p, true, RemoveRed, QRectF(16, 9, 13, 14));
        break;
    }
    case TRibbonIcon::Options:
        DrawGear(p, QPointF(16, 16), 13);
        break;
    case TRibbonIcon::Preview:
        DrawPicture(p, QRectF(2, 3, 22, 18));
        p.setPen(QPen(Outline, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 22), QPointF(29, 29));
        p.setPen(QPen(Outline, 1.8));
        // The lens is filled with a translucent white, so the picture behind it stays visible.
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawEllipse(QPointF(18, 18), 6, 6);
        break;
    case TRibbonIcon::Browse:
        DrawFolder(p, QRectF(3, 6, 26, 21));
        break;
    case TRibbonIcon::SortByName: {
        QFont font;
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Outline);
        p.drawText(QRectF(1, 1, 16, 14), Qt::AlignCenter, QStringLiteral("A"));
        p.drawText(QRectF(1, 17, 16, 14), Qt::AlignCenter, QStringLiteral("Z"));
        DrawArrow(p, false, ArrowBlue, QRectF(18, 3, 12, 26));
        break;
    }
    case TRibbonIcon::SortByDate:
        p.setPen(OutlinePen());
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(2, 5, 20, 20), 2, 2);
        p.setBrush(RemoveRed);
        p.drawRect(QRectF(2, 5, 20, 6));
        p.setPen(QPen(QColor(150, 160, 180), 1.5));
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.drawPoint(QPointF(7 + col * 5, 16 + row * 5));
            }
        }
        DrawArrow(p, false, ArrowBlue, QRectF(20, 3, 11, 26));
        break;
    case TRibbonIcon::ReverseOrder:
        DrawArrow(p, true, ArrowBlue, QRectF(3, 3, 12, 26));
        DrawArrow(p, false, PlusGreen, QRectF(17, 3, 12, 26));
        break;
    case TRibbonIcon::Thumbnails:
        // Four small pictures in a grid.
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                DrawPicture(p, QRectF(2 + col * 15, 4 + row * 13, 13, 11));
            }
        }
        break;
    case TRibbonIcon::Mosaro:
        DrawPicture(p, QRectF(2, 4, 20, 16));
        DrawPdfPage(p, QRectF(13, 9, 16, 21));
        break;
    }
}

QPixmap Render(TRibbonIcon which, int size) {
    QPixmap pixmap(size, size);
    // The pixmap is cleared to transparent before painting, so everything outside the drawn shapes
    // stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scaling by size over 32 maps the grid onto the pixmap: 16 gives a factor of 0.5 and 48 a
    // factor of 1.5, so the same coordinates serve every size.
    painter.scale(size / Grid, size / Grid);
    DrawIcon(painter, which);
    return pixmap;
}

} // namespace

QIcon RibbonIcon(TRibbonIcon which) {
    QIcon icon;
    // Each call draws the picture afresh at five sizes, so Qt scales from the nearest rendering
    // rather than from a single one.
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(Render(which, size));
    }
    return icon;
}

} // namespace mosaro
