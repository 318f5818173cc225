#pragma once

#include "app/model/captions/TranscriptionModelRecord.h"
#include "platform/fs/Url.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace kestrovane {

// A hold on one validated speech model file: while it is held the model cannot be removed. Released
// once: the first release runs the release body, later ones do nothing. Any thread.
class TranscriptionModelLease {
public:
    TranscriptionModelLease(std::string id, Url url, std::optional<TranscriptionModelValidation>, std::function<void()> releaseBody);
    // A lease nobody released lets its model go all the same.
    ~TranscriptionModelLease();
    TranscriptionModelLease(const TranscriptionModelLease&) = delete;
    TranscriptionModelLease& operator=(const TranscriptionModelLease&) = delete;

    const std::string& id() const { return m_id; }
    const Url& url() const { return m_url; }
    const std::optional<TranscriptionModelValidation>& validation() const { return m_validation; }

    void release();
    bool isReleased() const;

private:
    std::string m_id;
    Url m_url;
    std::optional<TranscriptionModelValidation> m_validation;
    mutable std::mutex m_lock;
    bool m_released = false;
    std::function<void()> m_releaseBody;
};

}
