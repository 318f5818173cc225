#pragma once

#include "app/ui/editor/captions/CaptionInputTextView.h"
#include "app/ui/editor/captions/InspectorCaptionTextInput.h"

#include <QPointer>

#include <array>
#include <memory>
#include <string>

namespace kestrovane {

// Serves one caption text field: holds the newest InspectorCaptionTextInput its host handed over and
// carries text, focus, caret and composition between it and the view. Composed text never reaches
// the host, and host text never enters the view during a native edit, a publish or a composition.
// The view's callbacks hold the coordinator weakly; without it they refuse focus, report commits as
// done and offer no commands.
class CaptionTextInputCoordinator final : public std::enable_shared_from_this<CaptionTextInputCoordinator> {
public:
    // The coordinator and its view (owned by `parent`'s widget tree, or the caller without one).
    static std::shared_ptr<CaptionTextInputCoordinator> make(InspectorCaptionTextInput,
        CaptionInputTextView::Beeper = CaptionInputTextView::defaultBeeper(), QWidget* parent = nullptr);

    CaptionInputTextView* view() const { return m_view; }
    const InspectorCaptionTextInput& parent() const { return m_parent; }
    const std::string& lastPublishedText() const { return m_lastPublishedText; }
    bool isPublishingNativeChange() const { return m_isPublishingNativeChange; }

    // A newer value from the host: configures the view, gives up or asks for focus, takes host text.
    void update(InspectorCaptionTextInput);
    // The host stops showing the field: commits and detaches everything. The view stays for its owner.
    void dismantle();
    // The height the text needs at a proposed width; none without a usable width.
    std::optional<int> heightThatFits(std::optional<int> width) const;

    void publish(CaptionInputTextView&);
    void publishCaret(CaptionInputTextView&);
    void registerComposition(CaptionInputTextView&);

private:
    CaptionTextInputCoordinator(InspectorCaptionTextInput, CaptionInputTextView*);
    void attach();
    void configure();
    void pushHostText();
    void serveFocusRequest();

    InspectorCaptionTextInput m_parent;
    QPointer<CaptionInputTextView> m_view;
    bool m_isPublishingNativeChange = false;
    std::string m_lastPublishedText;
    // The view's text and caret signals, cut when the field is dismantled.
    std::array<QMetaObject::Connection, 2> m_connections;
};

}
