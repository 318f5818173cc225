#include "app/shell/menus/ShortcutTextTranslator.h"

#include <QCoreApplication>

#include <cstring>

namespace kestrovane {

void ShortcutTextTranslator::install()
{
    auto* application = QCoreApplication::instance();
    if (!application || application->findChild<ShortcutTextTranslator*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    QCoreApplication::installTranslator(new ShortcutTextTranslator(application));
}

QString ShortcutTextTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    // The toolkit names the modifiers in the "QShortcut" context; an empty answer keeps its own word.
    if (context && sourceText && std::strcmp(context, "QShortcut") == 0 && std::strcmp(sourceText, "Meta") == 0)
        return QStringLiteral("Super");
    return {};
}

}
