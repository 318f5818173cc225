// A text-recognition service for the client's tests, speaking the shared payloads over the service
// link. Each recognition reads the script file named by its one argument and does what it says:
// "answer" (one line), "late" (the same after two seconds), "hang", "crash" or "fail" (the service's
// failure reply). Built with the tests, never installed.
#include "services/ocr/service/OCRServiceDelegate.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace kestrovane::scriptedOCRService {

class ScriptedTextRecognizer final : public TextRecognizer {
public:
    explicit ScriptedTextRecognizer(std::string script)
        : m_script(std::move(script))
    {
    }

    void perform(const QImage&, const TextRecognitionRequest&, const Observer& observe) const override
    {
        std::string step;
        std::ifstream(m_script) >> step;
        if (step == "hang")
            std::this_thread::sleep_for(std::chrono::hours(1));
        if (step == "crash")
            std::abort();
        if (step == "fail")
            throw TextRecognitionError("scripted failure");
        if (step == "late")
            std::this_thread::sleep_for(std::chrono::seconds(2));
        observe({ { 0.1, 0.6, 0.5, 0.1 }, RecognizedText { "Scripted line", {} } });
    }

private:
    std::string m_script;
};

}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    kestrovane::OCRServiceDelegate::serve(std::make_shared<kestrovane::scriptedOCRService::ScriptedTextRecognizer>(argv[1]));
}
