#include "app/render/annotations/TranscriptTypography.h"

#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string>

namespace kestrovane {

namespace {

// Enough to cover any script without dragging every installed family into each font.
constexpr int maximumCascadeFamilies = 24;

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// fontconfig's own order of families for sans-serif text in the language.
QStringList cascadeFamilies(const std::string& language)
{
    QStringList families;
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern)
        return families;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return families;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!sorted || result != FcResultMatch)
        return families;
    for (int index = 0; index < sorted->nfont && families.size() < maximumCascadeFamilies; ++index) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(sorted->fonts[index], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
        if (!families.contains(name))
            families.append(name);
    }
    return families;
}

}

QFont TranscriptTypography::font(double size, QFont::Weight weight, std::string_view language)
{
    QFont base;
    base.setFamilies({ QStringLiteral("sans-serif") });
    base.setStyleHint(QFont::SansSerif);
    base.setWeight(weight);
    base.setPointSizeF(size);
    if (language.empty())
        return base;
    QStringList cascade = cascadeFamilies(std::string(language));
    if (cascade.isEmpty())
        return base;
    QFont localized = base;
    QStringList families = base.families();
    for (const QString& family : cascade) {
        if (!families.contains(family))
            families.append(family);
    }
    localized.setFamilies(families);
    return localized;
}

}
