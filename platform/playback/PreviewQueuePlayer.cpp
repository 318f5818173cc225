#include "platform/playback/PreviewQueuePlayer.h"

#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/playback/PreviewPlayerLog.h"
#include "platform/playback/PreviewItemDecoding.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewVideoOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

struct PreviewQueuePlayer::ItemState {
    std::unique_ptr<PreviewItemDecoding> decoding;
    std::vector<std::shared_ptr<PreviewVideoOutput>> outputs;
    std::vector<std::pair<Token, StatusObserver>> statusObservers;
    std::optional<MediaError> error;
    bool queued = false;
};

PreviewQueuePlayer::PreviewQueuePlayer(MainExecutor& executor, const Clock& clock, PreviewSoundOutput::Kind sound)
    : m_executor(executor)
    , m_clock(clock)
    , m_observers(executor)
    , m_sound(sound, [this](const PreviewPlayerQueue::Item& item) -> PreviewItemDecoding* {
        const auto found = m_items.find(item);
        return found == m_items.end() ? nullptr : found->second->decoding.get();
    })
{
}

PreviewQueuePlayer::~PreviewQueuePlayer()
{
    m_tick.cancel();
    completePendingSeek(false);
}

PreviewQueuePlayer::ItemState& PreviewQueuePlayer::state(const PreviewPlayerQueue::Item& item)
{
    auto& entry = m_items[item];
    if (!entry)
        entry = std::make_unique<ItemState>();
    return *entry;
}

bool PreviewQueuePlayer::insert(PreviewPlayerQueue::Item item, const PreviewPlayerQueue::Item& after)
{
    if (!m_queue.insert(std::move(item), after))
        return false;
    syncWithQueue();
    return true;
}

std::unique_ptr<PreviewPlayerLooper> PreviewQueuePlayer::makeLooper(const PreviewPlayerItem& templateItem)
{
    auto looper = std::make_unique<PreviewPlayerLooper>(m_queue, templateItem);
    syncWithQueue();
    return looper;
}

void PreviewQueuePlayer::addVideoOutput(const PreviewPlayerQueue::Item& item, std::shared_ptr<PreviewVideoOutput> output)
{
    if (!item || !output)
        return;
    auto& itemState = state(item);
    // The picture already handed out, which a paused item does not hand out again.
    if (const auto shown = itemState.decoding ? itemState.decoding->lastTakenFrame() : std::nullopt)
        output->deliver(*shown);
    itemState.outputs.push_back(std::move(output));
}

PreviewQueuePlayer::Token PreviewQueuePlayer::observeStatus(const PreviewPlayerQueue::Item& item, StatusObserver observer)
{
    if (!item || !observer)
        return 0;
    observer(item->status());
    state(item).statusObservers.emplace_back(++m_lastToken, std::move(observer));
    return m_lastToken;
}

void PreviewQueuePlayer::removeStatusObserver(Token token)
{
    for (auto& [item, itemState] : m_items)
        std::erase_if(itemState->statusObservers, [token](const auto& entry) { return entry.first == token; });
}

std::optional<MediaError> PreviewQueuePlayer::error(const PreviewPlayerQueue::Item& item) const
{
    const auto found = m_items.find(item);
    return found == m_items.end() ? std::nullopt : found->second->error;
}

PreviewQueuePlayer::Token PreviewQueuePlayer::observePlayedToEnd(EndObserver observer)
{
    if (!observer)
        return 0;
    m_endObservers.emplace(++m_lastToken, std::move(observer));
    return m_lastToken;
}

void PreviewQueuePlayer::removePlayedToEndObserver(Token token)
{
    m_endObservers.erase(token);
}

std::optional<double> PreviewQueuePlayer::duration(const PreviewPlayerQueue::Item& item) const
{
    const auto found = m_items.find(item);
    if (found == m_items.end() || !found->second->decoding)
        return std::nullopt;
    return found->second->decoding->endTime();
}

// Loads the current and the next item, and lets go of the items that left the queue.
void PreviewQueuePlayer::syncWithQueue()
{
    const auto& items = m_queue.items();
    std::erase_if(m_items, [&](const auto& entry) {
        return entry.second->queued && std::ranges::find(items, entry.first) == items.end();
    });
    for (std::size_t index = 0; index < items.size(); ++index) {
        auto& itemState = state(items[index]);
        itemState.queued = true;
        // A decoding beyond the next item is let go: at most two per player.
        if (index >= 2)
            itemState.decoding.reset();
        else if (!itemState.decoding && items[index]->status() != PreviewPlayerItem::Status::failed)
            load(items[index], itemState);
    }
    const auto current = m_queue.currentItem();
    if (current != m_current) {
        completePendingSeek(false);
        m_current = current;
        m_endReported = false;
        m_starved = false;
        if (isRunning() && m_sound.plays(current)) {
            // Its sound already follows the last item's: the clock goes on with it.
            m_sound.dropBefore(current);
            m_lastTime = 0;
            m_followsSound = true;
            m_playbackClock.anchor(0, m_clock.hostNow(), m_rate, true);
        } else {
            anchor(0);
        }
        m_observers.jumped(0);
        if (current)
            deliverFrames(0);
    }
    if (m_rate > 0)
        scheduleTick();
}

void PreviewQueuePlayer::load(const PreviewPlayerQueue::Item& item, ItemState& itemState)
{
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<PreviewPlayerItem> weakItem = item;
    auto guarded = [this, alive, weakItem](auto action) {
        return [this, alive, weakItem, action](auto&&... arguments) {
            const auto item = weakItem.lock();
            if (alive.lock() && item)
                (this->*action)(item, arguments...);
        };
    };
    itemState.decoding = std::make_unique<PreviewItemDecoding>(PreviewItemDecoding::Source::of(*item), m_executor,
        PreviewItemDecoding::Events {
            .ready = [call = guarded(&PreviewQueuePlayer::itemReady)] { call(); },
            .failed = [call = guarded(&PreviewQueuePlayer::itemFailed)](const MediaError& error) { call(error); },
            .seekLanded = [call = guarded(&PreviewQueuePlayer::seekLanded)](std::uint64_t number,
                              std::optional<double> landed) { call(number, landed); },
        });
    if (item == m_queue.currentItem() && m_pendingSeek)
        itemState.decoding->seek(m_pendingSeek->number, m_pendingSeek->target);
}

void PreviewQueuePlayer::setStatus(const PreviewPlayerQueue::Item& item, PreviewPlayerItem::Status status)
{
    item->setStatus(status);
    // An observer may remove observers; this change reaches the ones registered now.
    const auto observers = state(item).statusObservers;
    for (const auto& [token, observer] : observers)
        observer(status);
}

void PreviewQueuePlayer::itemReady(const PreviewPlayerQueue::Item& item)
{
    setStatus(item, PreviewPlayerItem::Status::readyToPlay);
    if (item == m_current && !m_pendingSeek) {
        anchor(m_lastTime);
        deliverFrames(m_lastTime);
    }
}

void PreviewQueuePlayer::itemFailed(const PreviewPlayerQueue::Item& item, const MediaError& error)
{
    auto& itemState = state(item);
    itemState.error = error;
    previewPlayerLog().error("A preview item failed", { publicField("code", MediaError::codeName(error.mediaCode())), privateField("error", error.what()) });
    // Its thread has ended; what it decoded goes with it.
    itemState.decoding.reset();
    setStatus(item, PreviewPlayerItem::Status::failed);
    if (item == m_current) {
        completePendingSeek(false);
        anchor(m_lastTime);
    }
}

void PreviewQueuePlayer::seekLanded(const PreviewPlayerQueue::Item& item, std::uint64_t number, std::optional<double> landedTime)
{
    if (item != m_current || !m_pendingSeek || m_pendingSeek->number != number)
        return;
    const auto& target = m_pendingSeek->target;
    // An exact seek stays at its time, or at the landed picture's when that lies a rounding after it;
    // a tolerant one at the landed picture's, kept inside its window (the picture on screen there may
    // start before it).
    double time = !landedTime     ? target.time()
        : target.isExact()        ? std::max(target.time(), *landedTime)
                                  : std::clamp(*landedTime, target.time() - target.toleranceBefore(), target.time() + target.toleranceAfter());
    if (const auto end = duration(item))
        time = std::min(time, *end);
    time = std::max(time, 0.0);
    m_lastTime = time;
    m_endReported = false;
    m_starved = false;
    completePendingSeek(true);
    anchor(time);
    m_observers.jumped(time);
    deliverFrames(time);
}

void PreviewQueuePlayer::completePendingSeek(bool finished)
{
    auto pending = std::exchange(m_pendingSeek, std::nullopt);
    if (pending && pending->completion)
        m_executor.post([completion = std::move(pending->completion), finished] { completion(finished); });
}

void PreviewQueuePlayer::cancelPendingSeeks()
{
    completePendingSeek(false);
    if (m_current && m_current->status() == PreviewPlayerItem::Status::readyToPlay)
        anchor(m_lastTime);
}

bool PreviewQueuePlayer::isRunning() const
{
    return m_rate > 0 && m_current && m_current->status() == PreviewPlayerItem::Status::readyToPlay && !m_pendingSeek
        && !m_starved;
}

bool PreviewQueuePlayer::hasDecodedPast(double itemTime) const
{
    const auto found = m_items.find(m_current);
    return found != m_items.end() && found->second->decoding && found->second->decoding->hasDecodedPast(itemTime);
}

double PreviewQueuePlayer::itemTime(double hostTime) const
{
    if (!m_current || m_current->status() != PreviewPlayerItem::Status::readyToPlay)
        return std::numeric_limits<double>::quiet_NaN();
    // Between two looks at the clock the time may run past the end; the item's time stops there.
    const double time = m_playbackClock.itemTime(hostTime);
    const auto end = duration(m_current);
    return end ? std::min(time, *end) : time;
}

PreviewQueuePlayer::TimeControlStatus PreviewQueuePlayer::timeControlStatus() const
{
    if (m_rate <= 0)
        return TimeControlStatus::paused;
    return isRunning() ? TimeControlStatus::playing : TimeControlStatus::waitingToPlay;
}

// Starts counting from the item time: on the sound heard when the current item's sound plays from
// there, on the host clock otherwise, standing still while the player does not run.
void PreviewQueuePlayer::anchor(double itemTime)
{
    m_lastTime = itemTime;
    const bool running = isRunning();
    m_followsSound = running && m_sound.start(m_current, itemTime, m_rate);
    if (!running)
        m_sound.stop();
    m_soundStallLogged = false;
    m_playbackClock.anchor(itemTime, m_clock.hostNow(), running ? m_rate : 0, m_followsSound);
}

// Writes the sound the output takes and lets the clock follow what has been heard; a failed output,
// or sound that has all been heard, leaves the clock to the host clock from the time shown.
void PreviewQueuePlayer::followSound(double hostNow)
{
    if (!m_followsSound)
        return;
    const bool failed = m_sound.checkFailure();
    if (failed || m_sound.finished(m_current)) {
        m_followsSound = false;
        m_playbackClock.anchor(m_playbackClock.itemTime(hostNow), hostNow, m_rate, false);
        return;
    }
    m_sound.feed(nextItem(), m_rate, gain());
    const auto heard = m_sound.heardSeconds(m_current);
    if (!heard)
        return;
    const auto change = m_playbackClock.observeAudio(*heard, hostNow);
    if (change == PreviewPlaybackClock::AudioChange::stalled && !m_soundStallLogged) {
        m_soundStallLogged = true;
        previewPlayerLog().notice("The preview's sound stands still; its pictures follow the system clock");
    }
}

PreviewPlayerQueue::Item PreviewQueuePlayer::nextItem() const
{
    const auto& items = m_queue.items();
    return items.size() > 1 ? items[1] : nullptr;
}

// An item hands out pictures once it is ready, to the outputs it has then: an output added while it
// loads gets the first picture too.
void PreviewQueuePlayer::deliverFrames(double itemTime)
{
    if (!m_current || m_current->status() != PreviewPlayerItem::Status::readyToPlay)
        return;
    auto& itemState = state(m_current);
    if (!itemState.decoding)
        return;
    itemState.decoding->takeFramesUpTo(itemTime + deliveryLead * std::max(1.0f, m_rate), [&](PreviewVideoOutput::Frame frame) {
        for (const auto& output : itemState.outputs)
            output->deliver(frame);
    });
}

void PreviewQueuePlayer::setVolume(float volume)
{
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : m_volume;
}

void PreviewQueuePlayer::setRate(float rate)
{
    const float wanted = std::isfinite(rate) && rate > 0 ? std::max(rate, static_cast<float>(minimumRate)) : 0;
    if (wanted == m_rate)
        return;
    const double time = m_current ? m_playbackClock.itemTime(m_clock.hostNow()) : 0;
    const bool wasPlaying = m_rate > 0;
    m_rate = wanted;
    if (!wasPlaying && m_rate > 0)
        m_sound.allowConnecting();
    if (!m_pendingSeek)
        anchor(time);
    if (wasPlaying != (m_rate > 0))
        m_observers.jumped(m_lastTime);
    if (m_rate > 0)
        scheduleTick();
    else
        m_tick.cancel(), m_tickScheduled = false;
}

void PreviewQueuePlayer::play()
{
    setRate(1);
}

void PreviewQueuePlayer::pause()
{
    setRate(0);
}

void PreviewQueuePlayer::seek(double time, double toleranceBefore, double toleranceAfter, SeekCompletion completion)
{
    completePendingSeek(false);
    const auto target = PreviewSeekTarget::make(time, toleranceBefore, toleranceAfter);
    if (!target || !m_current || m_current->status() == PreviewPlayerItem::Status::failed) {
        if (completion)
            m_executor.post([completion = std::move(completion)] { completion(false); });
        return;
    }
    m_pendingSeek = PendingSeek { ++m_lastSeekNumber, std::move(completion), *target };
    auto& itemState = state(m_current);
    for (const auto& output : itemState.outputs)
        output->flush();
    m_sound.stop();
    m_followsSound = false;
    m_playbackClock.anchor(target->time(), m_clock.hostNow(), 0, false);
    if (itemState.decoding)
        itemState.decoding->seek(m_pendingSeek->number, *target);
}

double PreviewQueuePlayer::currentTime() const
{
    return itemTime(m_clock.hostNow());
}

bool PreviewQueuePlayer::hasItem() const
{
    return m_queue.currentItem() != nullptr;
}

void PreviewQueuePlayer::removeAllItems()
{
    m_queue.removeAll();
    syncWithQueue();
}

void PreviewQueuePlayer::scheduleTick()
{
    if (m_tickScheduled)
        return;
    m_tickScheduled = true;
    m_tick = m_executor.postAfter(tickInterval, [this, alive = std::weak_ptr(m_alive)] {
        if (!alive.lock())
            return;
        m_tickScheduled = false;
        tick();
        if (m_rate > 0)
            scheduleTick();
    });
}

void PreviewQueuePlayer::tick()
{
    syncWithQueue();
    if (m_starved && hasDecodedPast(m_lastTime)) {
        m_starved = false;
        anchor(m_lastTime);
    }
    if (!isRunning())
        return;
    const double hostNow = m_clock.hostNow();
    followSound(hostNow);
    double now = m_playbackClock.itemTime(hostNow);
    const auto end = duration(m_current);
    if (end)
        now = std::min(now, *end);
    deliverFrames(now);
    m_observers.advanced(m_lastTime, now);
    m_lastTime = now;
    if (end && now >= *end) {
        if (!m_endReported)
            reachedEnd(*end, hostNow);
    } else if (!hasDecodedPast(now)) {
        m_starved = true;
        anchor(now);
    }
}

// The current item played to its end: the queue does what it is told, and a next item that is
// already loaded goes on from its start at the moment the last one ended.
void PreviewQueuePlayer::reachedEnd(double endTime, double hostNow)
{
    m_endReported = true;
    const double endHostTime = hostNow - (m_playbackClock.itemTime(hostNow) - endTime) / m_rate;
    for (const auto& [token, observer] : m_endObservers) {
        m_executor.post([this, alive = std::weak_ptr(m_alive), token, ended = m_current] {
            if (!alive.lock())
                return;
            if (const auto found = m_endObservers.find(token); found != m_endObservers.end())
                found->second(ended);
        });
    }
    const auto action = m_queue.currentItemEnded();
    if (action == PreviewPlayerQueue::ActionAtItemEnd::pause) {
        // It stops at its end, not where the clock had run on to since.
        m_playbackClock.anchor(endTime, hostNow, 0, false);
        setRate(0);
        return;
    }
    if (action != PreviewPlayerQueue::ActionAtItemEnd::advance)
        return;
    syncWithQueue();
    if (isRunning()) {
        m_playbackClock.anchor(0, endHostTime, m_rate, m_followsSound);
        tick();
    }
}

}
