#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Text is laid out and drawn through the font database, which needs a running GUI application; the
// tests run it on the offscreen platform.
class GuiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QGuiApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "kv_annotation_render_tests";
        static char* argv[] = { name, nullptr };
        // Kept to the end of the process: cached text layouts hold fonts until then.
        static QGuiApplication* const application = new QGuiApplication(argc, argv);
        (void)application;
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

}
