/*
 * Turns an id into a tinted image: the part before the question mark becomes a resource path, the
 * query gives the colour and, if needed, a height. SVG files are rendered straight at the final
 * size, other images are loaded and then scaled, and both end as premultiplied ARGB so that one
 * tinting step serves them. Any failure logs a warning and returns a null image without writing
 * the size.
 */
#include "ColoredSvgImageProvider.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFileInfo>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cmath>

OBK_LOGGING_CATEGORY(ColoredSvgImageProviderLog, "QmlControls.ColoredSvgImageProvider")

ColoredSvgImageProvider::ColoredSvgImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

// A natural size of 48x24 with a requested height of 12 gives 48 / 24 * 12 = 24, so 24x12.
QSize ColoredSvgImageProvider::fittedSize(const QSize &requested, const QSize &natural)
{
    // Guards the divisions below against a zero height or width.
    if (natural.width() <= 0 || natural.height() <= 0) {
        return requested;
    }
    // std::lround rounds halves away from zero.
    if (requested.width() <= 0 && requested.height() > 0) {
        const double width = double(natural.width()) / natural.height() * requested.height();
        return QSize(int(std::lround(width)), requested.height());
    }
    if (requested.width() > 0 && requested.height() <= 0) {
        const double height = double(natural.height()) / natural.width() * requested.width();
        return QSize(requested.width(), int(std::lround(height)));
    }
    // Both dimensions or neither were given; two given ones need not match the natural shape.
    return requested;
}

namespace {

// "qrc:/a" and "/a" and "a" all name the resource ":/a".
QString resourcePath(const QString &path)
{
    // Dropping the three letters "qrc" leaves ":/a".
    if (path.startsWith(QLatin1String("qrc:/"))) {
        return path.mid(3);
    }
    if (path.startsWith(QLatin1Char('/'))) {
        return QLatin1Char(':') + path;
    }
    return QStringLiteral(":/") + path;
}

// The value of the first part named `name` ("name=value"); later parts of that name are not
// looked at. Null when there is none.
QString queryValue(const QString &query, QLatin1String name)
{
    const QStringList parts = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // The size test keeps at() in range, and the "=" test stops "color" from matching
        // "colors=red".
        if (part.size() > name.size() && part.startsWith(name) && part.at(name.size()) == QLatin1Char('=')) {
            return part.mid(name.size() + 1);
        }
    }
    return QString();
}

} // namespace

QImage ColoredSvgImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    qCDebug(ColoredSvgImageProviderLog) << "id:" << id << "requestedSize:" << requestedSize;

    const qsizetype question = id.indexOf(QLatin1Char('?'));
    if (question < 0) {
        qCWarning(ColoredSvgImageProviderLog) << "missing ?color= in id:" << id;
        return QImage();
    }
    const QString path = resourcePath(id.left(question));
    const QString query = id.mid(question + 1);
    const QString colorValue = queryValue(query, QLatin1String("color"));
    // A missing colour becomes an invalid QColor, so it fails in the same test as a malformed one.
    const QColor color = colorValue.isNull() ? QColor() : QColor(QLatin1Char('#') + colorValue);
    if (!color.isValid()) {
        qCWarning(ColoredSvgImageProviderLog) << "invalid color in id:" << id;
        return QImage();
    }
    // A BorderImage asks for no size: its height comes in the id instead.
    QSize requested = requestedSize;
    if (requested.width() <= 0 && requested.height() <= 0) {
        bool ok = false;
        const int height = queryValue(query, QLatin1String("height")).toInt(&ok);
        if (ok && height > 0) {
            // Zero marks the width as open, and fittedSize then derives it from the height.
            requested = QSize(0, height);
        }
    }

    QImage image;
    QSize producedSize;
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) {
            qCWarning(ColoredSvgImageProviderLog) << "QSvgRenderer rejected:" << path;
            return QImage();
        }
        // When both dimensions are given in another shape, the drawing keeps its proportions and
        // leaves transparent margins.
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        producedSize = fittedSize(requested, renderer.defaultSize());
        // Without a usable request the SVG's own default size is taken.
        if (producedSize.width() <= 0 || producedSize.height() <= 0) {
            producedSize = renderer.defaultSize();
        }
        // A painter cannot work on an empty image, so each side is at least one pixel.
        producedSize = producedSize.expandedTo(QSize(1, 1));

        image = QImage(producedSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the SVG draws
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    } else {
        image = QImage(path);
        if (image.isNull()) {
            qCWarning(ColoredSvgImageProviderLog) << "failed to load:" << path;
            return QImage();
        }
        const QSize fitted = fittedSize(requested, image.size());
        if (fitted.width() > 0 && fitted.height() > 0 && fitted != image.size()) {
            // The result can be smaller than the fitted size: 100x50 asked for as 40x40 becomes
            // 40x20. The produced size is therefore read from the image afterwards.
            image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        producedSize = image.size().expandedTo(QSize(1, 1));
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // Source-in keeps each pixel's coverage and takes the colour's red, green and blue.
    QPainter tint(&image);
    // The colour's own alpha multiplies the coverage: a half-transparent colour on a half-covered
    // pixel leaves about a quarter.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();

    // The caller may pass null when it does not need the size.
    if (size) {
        *size = producedSize;
    }
    return image;
}
