// Draws the application icon and the banner picture into a folder:
//   quireon_art FOLDER SIZE...
// gives icon-<SIZE>.png for every size (32-bit colour with alpha; the build passes the sizes the
// desktop's icon theme asks for, menus at 16 to application grids at 256) and banner.jpg
// (1280 x 1024, baseline JPEG, shown stretched in the picture box).
// Both are our own simple artwork: a stack of pages with text lines on a blue ground. The icon is
// drawn as shapes at each size, not scaled from one bitmap, so small sizes stay sharp.

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cstdio>
#include <cstdlib>

namespace {

// One page: a white sheet with a folded corner and a few grey text lines.
void DrawPage(QPainter& painter, const QRectF& sheet, qreal lineWidth) {
  const qreal fold = sheet.width() * 0.22;
  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  painter.setPen(QPen(QColor(20, 60, 120), lineWidth));
  painter.setBrush(QColor(250, 252, 255));
  painter.drawPath(outline);

  QPainterPath corner;
  corner.moveTo(sheet.right() - fold, sheet.top());
  corner.lineTo(sheet.right() - fold, sheet.top() + fold);
  corner.lineTo(sheet.right(), sheet.top() + fold);
  corner.closeSubpath();
  painter.setBrush(QColor(200, 215, 235));
  painter.drawPath(corner);

  painter.setPen(QPen(QColor(120, 140, 170), lineWidth * 1.5, Qt::SolidLine, Qt::RoundCap));
  const qreal margin = sheet.width() * 0.16;
  const qreal step = sheet.height() * 0.13;
  for (int line = 0; line < 5; ++line) {
    const qreal y = sheet.top() + fold + step * (line + 0.8);
    const qreal end = line == 4 ? sheet.center().x() : sheet.right() - margin;
    painter.drawLine(QPointF(sheet.left() + margin, y), QPointF(end, y));
  }
}

// Drawn on a 32-unit grid, scaled to size.
QImage DrawIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(33, 102, 196));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
  DrawPage(painter, QRectF(8.5, 5.5, 16, 21), 1.0);
  return icon;
}

QImage DrawBanner() {
  QImage banner(1280, 1024, QImage::Format_RGB32);
  QPainter painter(&banner);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ground(0, 0, 0, 1024);
  ground.setColorAt(0, QColor(24, 78, 160));
  ground.setColorAt(1, QColor(70, 150, 225));
  painter.fillRect(banner.rect(), ground);

  // Three fanned pages in the middle, with a soft light behind them.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 28));
  painter.drawEllipse(QPointF(640, 470), 420, 420);
  const qreal angles[] = {-12, 8, 0};
  const QPointF offsets[] = {{-120, 20}, {120, 20}, {0, 0}};
  for (int page = 0; page < 3; ++page) {
    painter.save();
    painter.translate(QPointF(640, 470) + offsets[page]);
    painter.rotate(angles[page]);
    DrawPage(painter, QRectF(-190, -250, 380, 500), 6);
    painter.restore();
  }

  // A downward arrow under the pages: what the tool does with them.
  painter.setBrush(QColor(255, 214, 90));
  QPainterPath arrow;
  arrow.moveTo(600, 790);
  arrow.lineTo(680, 790);
  arrow.lineTo(680, 860);
  arrow.lineTo(730, 860);
  arrow.lineTo(640, 950);
  arrow.lineTo(550, 860);
  arrow.lineTo(600, 860);
  arrow.closeSubpath();
  painter.drawPath(arrow);
  return banner;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER ICON_SIZE...\n", argv[0]);
    return 2;
  }
  QCoreApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 1024 ||
        !DrawIcon(size).save(folder + QStringLiteral("/icon-%1.png").arg(size), "PNG")) {
      std::fprintf(stderr, "cannot write the icon of size %s\n", argv[i]);
      return 1;
    }
  }
  // Baseline JPEG, as the picture box's stored picture is.
  if (!DrawBanner().save(folder + "/banner.jpg", "JPEG", 85)) {
    std::fprintf(stderr, "cannot write the banner\n");
    return 1;
  }
  return 0;
}
