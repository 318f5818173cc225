#include "app/ui/kit/DesignSystem/DSTypography.h"

#include "app/ui/kit/DesignSystem/DSSymbol.h"

#include <QFontDatabase>

#include <cmath>

namespace kestrovane {

namespace {

// A rounded family when the system has one installed, else the interface font's.
const QString& roundedFamily()
{
    static const QString family = [] {
        for (const auto* candidate : { "Nunito", "Varela Round", "M PLUS Rounded 1c", "Comfortaa" }) {
            if (QFontDatabase::hasFamily(candidate))
                return QString(candidate);
        }
        return QString();
    }();
    return family;
}

enum class Design { standard, rounded };

QFont font(double points, QFont::Weight weight, Design design = Design::standard)
{
    QFont font;
    if (design == Design::rounded && !roundedFamily().isEmpty())
        font.setFamily(roundedFamily());
    // Fractional sizes (12.5, 11.5) round to whole pixels, the nearest a pixel size can be.
    font.setPixelSize(static_cast<int>(std::lround(points)));
    font.setWeight(weight);
    return font;
}

constexpr auto regular = QFont::Normal;
constexpr auto medium = QFont::Medium;
constexpr auto semibold = QFont::DemiBold;

}

QFont DS::Typography::dialogTitle() { return font(18, semibold, Design::rounded); }
QFont DS::Typography::title() { return font(15, semibold, Design::rounded); }
QFont DS::Typography::windowTitle() { return font(11, regular, Design::rounded); }
QFont DS::Typography::pageTitle() { return font(20, semibold); }
QFont DS::Typography::sectionTitle() { return font(13, semibold); }
QFont DS::Typography::body() { return font(13, regular); }
QFont DS::Typography::label() { return font(13, semibold); }
QFont DS::Typography::controlLabel() { return font(13, medium); }
QFont DS::Typography::caption() { return font(11, regular); }
QFont DS::Typography::value() { return font(11, medium, Design::rounded); }
QFont DS::Typography::badge() { return font(11, semibold); }
QFont DS::Typography::toolbar() { return font(12, semibold); }
QFont DS::Typography::controlValue() { return font(12, medium); }
QFont DS::Typography::controlValueEmphasized() { return font(12, semibold); }
QFont DS::Typography::captureOverlayAppName() { return font(20, semibold, Design::rounded); }
QFont DS::Typography::captureOverlayTitle() { return title(); }
QFont DS::Typography::captureOverlayAction() { return label(); }
QFont DS::Typography::captionLabel() { return badge(); }
QFont DS::Typography::welcomeIntroTitle() { return font(42, semibold); }
QFont DS::Typography::welcomeIntroTagline() { return font(14, regular); }
QFont DS::Typography::welcomeStepTitle() { return font(42, semibold); }
QFont DS::Typography::welcomeMegaNumber() { return font(132, semibold); }
QFont DS::Typography::welcomeBody() { return font(14, regular); }
QFont DS::Typography::welcomeBodyEmphasized() { return font(14, semibold); }
QFont DS::Typography::welcomeNav() { return font(13, medium); }
QFont DS::Typography::welcomeKeyGlyph() { return font(26, regular); }
QFont DS::Typography::welcomeChevron() { return font(13, semibold); }
QFont DS::Typography::welcomeIconBadge() { return font(17, medium); }
QFont DS::Typography::welcomeRowMessage() { return font(12.5, regular); }
QFont DS::Typography::welcomeFootnote() { return font(11.5, regular); }
QFont DS::Typography::welcomeShortcutPlaceholder() { return font(12, regular); }
QFont DS::Typography::welcomeLinkTrailingIcon() { return font(10, semibold); }

QFont DS::Icon::control() { return font(14, semibold); }
QFont DS::Icon::hero() { return font(18, regular); }
QFont DS::Icon::chevron() { return font(10, semibold); }

QPixmap DS::Icon::symbol(std::string_view name, const QFont& iconFont, const QColor& color, qreal devicePixelRatio)
{
    const int side = iconFont.pixelSize() > 0 ? iconFont.pixelSize() : 16;
    return DSSymbol::pixmap(name, side, color, devicePixelRatio);
}

}
