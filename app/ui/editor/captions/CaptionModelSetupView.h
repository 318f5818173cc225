#pragma once

#include <QWidget>

#include <memory>

namespace kestrovane {

class TranscriptionModelStore;

// Where the captions tab leads to a first speech model when none is set up. It shows nothing yet; its
// content follows the store's offer.
class CaptionModelSetupView final : public QWidget {
public:
    explicit CaptionModelSetupView(std::shared_ptr<TranscriptionModelStore>, QWidget* parent = nullptr);

private:
    std::shared_ptr<TranscriptionModelStore> m_models;
};

}
