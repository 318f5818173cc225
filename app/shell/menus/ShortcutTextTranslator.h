#pragma once

#include <QTranslator>

namespace kestrovane {

// How the toolkit writes a key combination in menus and tooltips, in this desktop's words: the
// modifier Qt calls Meta, which our global shortcuts bind for command, is the Super key here.
class ShortcutTextTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Installs one translator in the application, once.
    static void install();

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int count) const override;
};

}
