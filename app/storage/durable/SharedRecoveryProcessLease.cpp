#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"
#include "platform/text/UnicodeScalars.h"

#include <charconv>
#include <sys/file.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

namespace kestrovane {

namespace {

const Log& leaseLog()
{
    static const Log log("SharedRecoveryProcessLease");
    return log;
}

struct LeaseText {
    SharedRecoveryProcessLease::LeaseError::Kind kind;
    const char* code;
    const char* message;
};

using LeaseErrorKind = SharedRecoveryProcessLease::LeaseError::Kind;

constexpr LeaseText leaseTexts[] = {
    { LeaseErrorKind::ownedByAnotherProcess, "recoveryLease.ownedByAnotherProcess",
        "Another copy of Kestrovane is using shared recovery storage. Quit the other copy, wait a moment, then try again." },
    { LeaseErrorKind::startupInProgress, "recoveryLease.startupInProgress", "Kestrovane is still starting up. Try again in a moment." },
    { LeaseErrorKind::recoveryInProgress, "recoveryLease.recoveryInProgress",
        "Kestrovane is still checking work recovered from the previous session. Wait a moment, then try again." },
    { LeaseErrorKind::unavailable, "recoveryLease.unavailable",
        "Kestrovane couldn\u2019t safely access its recovery storage. Quit other copies of Kestrovane, then reopen the app." },
};

const LeaseText& textFor(LeaseErrorKind kind)
{
    for (const auto& entry : leaseTexts) {
        if (entry.kind == kind)
            return entry;
    }
    return leaseTexts[3];
}

using Reason = SharedRecoveryProcessLease::LeaseError::Refusal::Reason;

struct RefusalText {
    Reason reason;
    const char* folder;
    const char* file;
};

constexpr RefusalText refusalTexts[] = {
    { Reason::notPlain, "Kestrovane turned off saving and automation because \u201c%@\u201d is not a real folder.",
        "Kestrovane turned off saving and automation because \u201c%@\u201d is not a plain file." },
    { Reason::foreignOwner, "Kestrovane turned off saving and automation because the folder \u201c%@\u201d belongs to another user.",
        "Kestrovane turned off saving and automation because the file \u201c%@\u201d belongs to another user." },
    { Reason::writableByOthers, "Kestrovane turned off saving and automation because others can change the folder \u201c%@\u201d.",
        "Kestrovane turned off saving and automation because others can change the file \u201c%@\u201d." },
    { Reason::accessList,
        "Kestrovane turned off saving and automation because the access list of the folder \u201c%@\u201d lets others change it.",
        "Kestrovane turned off saving and automation because the access list of the file \u201c%@\u201d lets others change it." },
};

std::string refusalExplanation(const SharedRecoveryProcessLease::LeaseError::Refusal& refusal)
{
    const auto& localizer = Localizer::shared();
    const char* format = refusalTexts[0].folder;
    for (const auto& entry : refusalTexts) {
        if (entry.reason == refusal.reason)
            format = refusal.isFile ? entry.file : entry.folder;
    }
    const char* remedy = refusal.isFile ? "Make it a file that only you can change, then reopen the app."
                                        : "Make it a folder that only you can change, then reopen the app.";
    return fillPlaceholders(localizer.localizedString(format), { refusal.path.string() }) + " " + localizer.localizedString(remedy);
}

constexpr std::size_t ownerRecordReadLimit = 512;
constexpr std::size_t channelScalarLimit = 64;

bool isLetterDigitOrSpace(UChar32 scalar)
{
    auto mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_ZS_MASK)) != 0 || scalar == '\t';
}

// Keeps the letters, digits and white space of a folder name, at most 64 of them, so the owner
// record stays one short line whatever the folder is called.
std::string channelText(const std::string& directoryName)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(directoryName.data());
    auto length = static_cast<std::int32_t>(directoryName.size());
    std::string kept;
    std::size_t count = 0;
    for (std::int32_t offset = 0; offset < length && count < channelScalarLimit;) {
        std::int32_t start = offset;
        UChar32 scalar = 0;
        U8_NEXT(data, offset, length, scalar);
        if (scalar < 0 || !isLetterDigitOrSpace(scalar))
            continue;
        kept.append(directoryName, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
        ++count;
    }
    return kept;
}

std::optional<std::int32_t> parsePositivePID(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

}

SharedRecoveryProcessLease::LeaseError::LeaseError(Kind kind, std::optional<std::int32_t> ownerPID)
    : Error(textFor(kind).code, Localizer::shared().localizedString(textFor(kind).message))
    , m_kind(kind)
    , m_ownerPID(kind == Kind::ownedByAnotherProcess ? ownerPID : std::nullopt)
{
}

SharedRecoveryProcessLease::LeaseError SharedRecoveryProcessLease::LeaseError::refused(Refusal refusal)
{
    LeaseError error(Kind::unavailable);
    error.m_refusal = std::move(refusal);
    return error;
}

std::string SharedRecoveryProcessLease::LeaseError::explanation() const
{
    return m_refusal ? refusalExplanation(*m_refusal) : message();
}

SharedRecoveryProcessLease& SharedRecoveryProcessLease::shared()
{
    // Never destroyed: the lock must stay held until the process exits, and a start-up that waits for
    // another copy's lock must not hold up the exit.
    static SharedRecoveryProcessLease* instance = [] {
        RecordingStorageNamespace::ensureApplicationSupportBase();
        return new SharedRecoveryProcessLease(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), sharedLockFilename);
    }();
    return *instance;
}

SharedRecoveryProcessLease::SharedRecoveryProcessLease(const std::filesystem::path& storageRootURL, std::string lockFilename)
    : SharedRecoveryProcessLease(storageRootURL, std::move(lockFilename), FileSystem::real())
{
}

SharedRecoveryProcessLease::SharedRecoveryProcessLease(const std::filesystem::path& storageRootURL, std::string lockFilename,
    FileSystem& fileSystem)
    : m_fileSystem(fileSystem)
    , m_storageRootURL(DurableTemporaryJournal::normalizeTrustedStorageBase(storageRootURL))
    , m_lockFilename(std::move(lockFilename))
{
}

SharedRecoveryProcessLease::~SharedRecoveryProcessLease()
{
    if (m_startupThread.joinable())
        m_startupThread.join();
    if (m_lockDescriptor >= 0) {
        ::flock(m_lockDescriptor, LOCK_UN);
        ::close(m_lockDescriptor);
    }
    if (m_rootDescriptor >= 0)
        ::close(m_rootDescriptor);
}

SharedRecoveryProcessLease::StartupTask SharedRecoveryProcessLease::start(Recovery recovery)
{
    std::lock_guard lock(m_stateLock);
    if (m_startupTask)
        return *m_startupTask;
    auto finished = std::make_shared<std::promise<void>>();
    m_startupTask = finished->get_future().share();
    // A thread of its own: the lock wait has no time limit and must not hold a shared worker.
    m_startupThread = std::thread([this, recovery = std::move(recovery), finished] {
        runStartup(recovery);
        finished->set_value();
    });
    return *m_startupTask;
}

std::optional<SharedRecoveryProcessLease::StartupTask> SharedRecoveryProcessLease::startupTask() const
{
    std::lock_guard lock(m_stateLock);
    return m_startupTask;
}

SharedRecoveryProcessLease::State SharedRecoveryProcessLease::state() const
{
    std::lock_guard lock(m_stateLock);
    return m_state;
}

std::optional<std::int32_t> SharedRecoveryProcessLease::ownerPIDHint() const
{
    std::lock_guard lock(m_stateLock);
    return m_ownerPIDHint;
}

std::optional<SharedRecoveryProcessLease::LeaseError> SharedRecoveryProcessLease::acquisitionFailure() const
{
    std::lock_guard lock(m_stateLock);
    return m_acquisitionFailure;
}

void SharedRecoveryProcessLease::runStartup(const Recovery& recovery)
{
    try {
        acquire();
    } catch (const std::exception& error) {
        const auto* refused = dynamic_cast<const LeaseError*>(&error);
        {
            std::lock_guard guard(m_stateLock);
            m_acquisitionFailure = refused ? *refused : LeaseError(LeaseError::Kind::unavailable);
        }
        fail(error.what());
        return;
    }

    // From here on the lock stays held whatever happens, so other copies keep waiting until this
    // process exits rather than running their own recovery over state this one may have half-changed.
    try {
        recovery();
        int root = -1;
        int lock = -1;
        {
            std::lock_guard guard(m_stateLock);
            root = m_rootDescriptor;
            lock = m_lockDescriptor;
        }
        if (root < 0 || lock < 0)
            throw LeaseError(LeaseError::Kind::unavailable);
        validateStrict(root, lock);
    } catch (const std::exception& error) {
        fail(error.what());
        return;
    } catch (...) {
        fail("The recovery work failed.");
        return;
    }
    {
        std::lock_guard guard(m_stateLock);
        m_state = { Phase::ready, std::nullopt };
        m_ownerPIDHint = static_cast<std::int32_t>(::getpid());
    }
    leaseLog().info("Shared recovery storage is ready for mutations");
}

void SharedRecoveryProcessLease::acquire()
{
    auto root = openStorageRoot();
    auto lock = openLockFile(root.get());
    validateReadOnly(root.get(), lock.get());

    if (!m_fileSystem.lock(lock.get(), LOCK_EX | LOCK_NB)) {
        std::optional<std::int32_t> owner;
        try {
            owner = readOwnerPID(lock.get());
        } catch (const Error&) {
            // The record only names the owner for the user; an unreadable one names nobody.
        }
        {
            std::lock_guard guard(m_stateLock);
            m_state = { Phase::waiting, owner };
            m_ownerPIDHint = owner;
        }
        m_fileSystem.lock(lock.get(), LOCK_EX);
    }

    hardenAndValidate(root.get(), lock.get());
    writeOwnerMetadata(lock.get());

    std::lock_guard guard(m_stateLock);
    m_rootDescriptor = root.release();
    m_lockDescriptor = lock.release();
    m_state = { Phase::recovering, std::nullopt };
    m_ownerPIDHint = static_cast<std::int32_t>(::getpid());
}

void SharedRecoveryProcessLease::fail(const std::string& description)
{
    {
        std::lock_guard guard(m_stateLock);
        m_state = { Phase::failed, std::nullopt };
    }
    leaseLog().error("Shared recovery storage stayed fail-closed", { privateField("error", description) });
}

void SharedRecoveryProcessLease::requireReadyForNewOperation()
{
    requirePhase(false);
}

void SharedRecoveryProcessLease::requireMutationOwnership()
{
    requirePhase(true);
}

void SharedRecoveryProcessLease::requirePhase(bool passWhileRecovering)
{
    Phase phase = Phase::idle;
    std::optional<std::int32_t> hint;
    {
        std::lock_guard guard(m_stateLock);
        phase = m_state.phase;
        hint = m_ownerPIDHint;
    }
    switch (phase) {
    case Phase::idle:
        throw LeaseError(LeaseError::Kind::startupInProgress);
    case Phase::waiting:
        throw LeaseError(LeaseError::Kind::ownedByAnotherProcess, hint);
    case Phase::recovering:
        if (!passWhileRecovering)
            throw LeaseError(LeaseError::Kind::recoveryInProgress);
        revalidate();
        return;
    case Phase::ready:
        revalidate();
        return;
    case Phase::failed:
        break;
    }
    throw LeaseError(LeaseError::Kind::unavailable);
}

int SharedRecoveryProcessLease::rootDescriptor() const
{
    std::lock_guard guard(m_stateLock);
    return m_rootDescriptor;
}

// Nothing is cached: every gated operation sees the storage folder and the lock file as they are now.
void SharedRecoveryProcessLease::revalidate()
{
    int root = -1;
    int lock = -1;
    {
        std::lock_guard guard(m_stateLock);
        root = m_rootDescriptor;
        lock = m_lockDescriptor;
    }
    try {
        if (root < 0 || lock < 0)
            throw LeaseError(LeaseError::Kind::unavailable);
        validateStrict(root, lock);
    } catch (const std::exception& error) {
        fail(error.what());
        throw LeaseError(LeaseError::Kind::unavailable);
    }
}

std::optional<std::int32_t> SharedRecoveryProcessLease::readOwnerPID(int lock)
{
    std::string buffer(ownerRecordReadLimit, '\0');
    auto count = m_fileSystem.readAt(lock, buffer, 0);
    return parseOwnerPID(std::string_view(buffer.data(), count));
}

void SharedRecoveryProcessLease::writeOwnerMetadata(int lock)
{
    auto record = ownerRecord(static_cast<std::int32_t>(::getpid()), RecordingStorageNamespace::currentDirectoryName());
    m_fileSystem.truncate(lock, 0);
    m_fileSystem.writeAllAt(lock, record, 0);
    m_fileSystem.sync(lock);
}

std::string SharedRecoveryProcessLease::ownerRecord(std::int32_t pid, const std::string& directoryName)
{
    return "pid=" + std::to_string(pid) + "\nchannel=" + channelText(directoryName) + "\n";
}

std::optional<std::int32_t> SharedRecoveryProcessLease::parseOwnerPID(std::string_view bytes)
{
    bytes = bytes.substr(0, ownerRecordReadLimit);
    if (bytes.empty() || !UnicodeScalars::isValidUtf8(bytes))
        return std::nullopt;
    while (!bytes.empty() && bytes.front() == '\n')
        bytes.remove_prefix(1);
    if (bytes.empty())
        return std::nullopt;
    auto line = bytes.substr(0, bytes.find('\n'));
    constexpr std::string_view prefix = "pid=";
    if (!line.starts_with(prefix))
        return std::nullopt;
    return parsePositivePID(line.substr(prefix.size()));
}

bool permitsNewOperation(SharedRecoveryProcessLease* lease)
{
    if (!lease)
        return true;
    try {
        lease->requireReadyForNewOperation();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}
