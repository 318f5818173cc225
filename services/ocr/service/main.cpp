#include "services/ocr/service/OCRServiceDelegate.h"
#include "services/ocr/service/TesseractTextRecognizer.h"

int main()
{
    kestrovane::OCRServiceDelegate::serve(std::make_shared<kestrovane::TesseractTextRecognizer>());
}
