#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Xlib's display, named without Xlib's header and the macros it defines.
struct _XDisplay;

namespace kestrovane {

class X11Connection;
class X11KeptConnection;

// Whether the screen of a display can be read, for those that ask often: one pixel of the root window
// read, which is all the access X11 ever checks, on a connection kept between calls (X11KeptConnection)
// instead of a new one each time. The pixel is read on every call, so the answer is the server's now.
class X11ScreenReadability {
public:
    X11ScreenReadability();
    ~X11ScreenReadability();
    X11ScreenReadability(const X11ScreenReadability&) = delete;
    X11ScreenReadability& operator=(const X11ScreenReadability&) = delete;

    // Throws CaptureStreamError (displayUnavailable) as X11ShareableContent::read does: "No X display
    // could be reached…" when there is no display, "The X display's screen could not be read." when
    // its pixel cannot be read.
    void verify(const std::string& displayName = {});

    // The pixel asked for on the kept connection, its reply read by verify(): the server works on it
    // while the asker does other work. It holds the readability until it is verified or let go; let go
    // unverified, its reply is dropped. Not to be asked again on the same thread before it is verified.
    class Question {
    public:
        Question(Question&&) noexcept;
        Question& operator=(Question&&) = delete;
        ~Question();

        // Throws as X11ScreenReadability::verify does.
        void verify();

    private:
        friend class X11ScreenReadability;
        Question(X11ScreenReadability&, std::string displayName);

        X11ScreenReadability* m_readability;
        std::unique_lock<std::mutex> m_guard;
        std::string m_displayName;
        // The kept connection asked on; none when the display could not be reached.
        X11Connection* m_connection = nullptr;
        // The connection was opened for this question.
        bool m_opened = false;
        // The request's sequence number while its reply is awaited.
        std::optional<unsigned> m_sequence;
    };

    Question ask(const std::string& displayName = {});

    // The first of those errors, for the display named (DISPLAY when the name is empty).
    [[noreturn]] static void failUnreachable(const std::string& displayName);
    // Reads one pixel of the root window of the display open; throws the second error when it cannot.
    static void verifyRootPixel(_XDisplay*);

private:
    std::mutex m_lock;
    std::unique_ptr<X11KeptConnection> m_display;
};

}
