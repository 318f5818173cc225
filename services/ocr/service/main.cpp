#include "services/ocr/service/OCRServiceDelegate.h"
#include "services/ocr/service/TesseractTextRecognizer.h"

#include <cstdlib>
#include <unistd.h>

int main(int, char** argv)
{
    // Tesseract's OpenMP threads spin while they wait, so on a busy machine (a recording or an export
    // running beside the text check) one recognition took many times as long and kept every core busy.
    // One thread each: the service already recognises connections side by side. OpenMP reads its
    // settings as the program loads, so the service starts itself again with the limit set.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    kestrovane::OCRServiceDelegate::serve(std::make_shared<kestrovane::TesseractTextRecognizer>());
}
