#pragma once

#include "app/editor/tools/DrawTool.h"
#include "platform/uuid/Uuid.h"

#include <array>
#include <functional>
#include <optional>
#include <unordered_set>

namespace kestrovane {

// Which of the drawing bar's popovers are open, kept consistent with each other and with the editor:
// a tool change closes all of them, a selection that moves to another annotation or a new chip
// selection closes the style and motion ones, and motion never stays open beside colour or size. Whether
// a style or motion popover is open, and when the last one closed, is written to the editor's two
// records, so the window can tell the Escape that closed a popover from one that ends editing.
class AnnotationToolbarPopovers {
public:
    enum class Popover { shape, mosaic, mosaicSize, color, size, motion };
    static constexpr std::size_t count = 6;

    // What the bar watches in the editor.
    struct Watched {
        std::optional<DrawTool> tool;
        std::optional<Uuid> selectedAnnotationID;
        std::unordered_set<Uuid> chipMemberIDs;
        bool operator==(const Watched&) const = default;
    };

    // The records live in the editor; uptime is the clock the window's key presses are read on.
    AnnotationToolbarPopovers(bool& isPresentedRecord, double& dismissedAtRecord, std::function<double()> uptime);

    bool isOpen(Popover which) const { return m_open[index(which)]; }
    void set(Popover, bool isOpen);
    const std::optional<Uuid>& propertyAnnotationID() const { return m_propertyAnnotationID; }
    void setPropertyAnnotationID(std::optional<Uuid> id) { m_propertyAnnotationID = std::move(id); }
    // The first call only records what the bar saw when it appeared.
    void follow(const Watched&);
    // The bar went: a style or motion popover that was open counts as closed now.
    void disappear();

private:
    static std::size_t index(Popover which) { return static_cast<std::size_t>(which); }
    bool reportedOpen() const;
    void closeStyleAndMotion();
    void report();

    bool& m_isPresentedRecord;
    double& m_dismissedAtRecord;
    std::function<double()> m_uptime;
    std::array<bool, count> m_open {};
    std::optional<Uuid> m_propertyAnnotationID;
    std::optional<Watched> m_seen;
};

}
