#include "app/ui/home/view/AreaHighlightPanel.h"

#include "app/ui/home/overlay/ToolkitX11Display.h"
#include "app/ui/home/selection/AreaHighlightView.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "platform/capture/X11ExtensionLock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <cmath>

namespace kestrovane {

namespace {

constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
    | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;

// Qt places windows with the origin at the primary screen's top left, y down.
QRect qtGeometry(const Rect& frame)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double height = primary ? primary->geometry().height() : 0;
    const Rect standard = frame.standardized();
    return QRect(int(std::lround(standard.x)), int(std::lround(height - standard.y - standard.height)), int(std::lround(standard.width)),
        int(std::lround(standard.height)));
}

}

AreaHighlightPanel::AreaHighlightPanel(const Rect& screenFrame, bool translucent, QWidget* parent)
    : QWidget(parent, panelFlags)
    , m_frame(screenFrame)
    , m_translucent(translucent)
{
    setObjectName("areaHighlightPanel");
    configure();
    setFrame(screenFrame);
}

AreaHighlightPanel::~AreaHighlightPanel() = default;

void AreaHighlightPanel::configure()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // An alpha channel can only be chosen before the native window exists.
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setAttribute(Qt::WA_NoSystemBackground, m_translucent);
    setAutoFillBackground(false);
    setPalette(KestrovaneAppearance::forcedDark());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    winId();
    WindowConfigurator::excludeFromCaptures(*this);
}

void AreaHighlightPanel::setFrame(const Rect& frame)
{
    m_frame = frame;
    setGeometry(qtGeometry(frame));
    if (m_content)
        applyShape();
}

void AreaHighlightPanel::setContent(const Rect& screenFrame, const Rect& areaRect)
{
    if (m_content) {
        m_content->setRects(screenFrame, areaRect);
    } else {
        m_content = new AreaHighlightView(screenFrame, areaRect, this);
        m_content->setDrawsScrim(m_translucent);
        layout()->addWidget(m_content);
    }
    m_content->resize(size());
    if (!applyShape())
        hide();
}

void AreaHighlightPanel::clearContent()
{
    delete m_content;
    m_content = nullptr;
}

bool AreaHighlightPanel::hasSomethingToShow() const
{
    if (!m_content || !m_content->hasHole())
        return false;
    return m_translucent || !m_content->outlineRegion().isEmpty();
}

bool AreaHighlightPanel::applyShape()
{
    if (m_translucent)
        return hasSomethingToShow();
    const QRegion ring = m_content ? m_content->outlineRegion() : QRegion();
    // An empty mask would mean no mask at all: the whole opaque window.
    if (ring.isEmpty())
        return false;
    setMask(ring);
    return true;
}

void AreaHighlightPanel::orderFront()
{
    if (!hasSomethingToShow()) {
        hide();
        return;
    }
    show();
    raise();
}

std::optional<bool> AreaHighlightPanel::hasEmptyInputRegion() const
{
    Display* display = toolkitX11Display();
    if (!display || !testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    // The shape extension's table of displays is shared with the capture threads' connections.
    const X11ExtensionLock held;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase) || !XShapeQueryVersion(display, &major, &minor) || (major == 1 && minor < 1))
        return std::nullopt;
    // What the toolkit asked of the server goes out before the question.
    if (xcb_connection_t* connection = toolkitXcbConnection())
        xcb_flush(connection);
    int count = 0;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, static_cast<Window>(internalWinId()), ShapeInput, &count, &ordering);
    if (rectangles)
        XFree(rectangles);
    return count == 0;
}

}
