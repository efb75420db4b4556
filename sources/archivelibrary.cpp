// SPDX-License-Identifier: MIT
#include "sources/archivelibrary.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "unlha32/unlha32.h"

namespace sources {

namespace {

// The bare name used both for the copy next to the executable and for the dynamic loader's own
// search.
const char LibraryFile[] = "libunlha32.so";

// Guards m_tried, m_state and m_functions of the instance and the test-file settings below;
// LoadState holds it for the whole load.
std::mutex g_loadMutex;
// The library is one loaded object with one set of state behind it, reached from the
// interface thread (a change, the editor's check) and from thumbnail workers: one call at a
// time, for every caller, so none has to remember to ask.
std::mutex g_callMutex;
QString g_testFile;
bool g_useTestFile = false;

} // namespace

std::uint16_t MemberRecord::DosDate() const
{
    // Two bytes in little-endian order: bytes 0x21 and 0x54 at the date offset give 0x5421.
    return std::uint16_t(bytes[UNLHA32_RECORD_DATE] | (bytes[UNLHA32_RECORD_DATE + 1] << 8));
}

std::uint16_t MemberRecord::DosTime() const
{
    return std::uint16_t(bytes[UNLHA32_RECORD_TIME] | (bytes[UNLHA32_RECORD_TIME + 1] << 8));
}

QString MemberRecord::Name() const
{
    const char *name = reinterpret_cast<const char *>(bytes.data() + UNLHA32_RECORD_NAME);
    // strnlen stops at the field's size, so a name that fills the whole field without a
    // terminating zero is still read only inside the record.
    return QString::fromUtf8(name, qsizetype(strnlen(name, UNLHA32_RECORD_NAME_SIZE)));
}

// The resolved entry points and the library handle; allocated only when every symbol resolves, and
// owned by the instance until ResetForTesting deletes it.
struct ArchiveLibrary::Functions
{
    void *handle = nullptr;
    int (*unlha)(void *, const char *, char *, std::uint32_t) = nullptr;
    std::int16_t (*getVersion)() = nullptr;
    int (*getRunning)() = nullptr;
    int (*checkArchive)(const char *, int) = nullptr;
    void *(*openArchive)(void *, const char *, std::uint32_t) = nullptr;
    int (*findFirst)(void *, const char *, void *) = nullptr;
    int (*findNext)(void *, void *) = nullptr;
    int (*closeArchive)(void *) = nullptr;
};

namespace {

void *OpenLibrary()
{
    // With a test file set, only that file is tried; a failure there gives Missing, with no
    // fallback to the search.
    if (g_useTestFile)
        return dlopen(QFile::encodeName(g_testFile).constData(), RTLD_NOW | RTLD_LOCAL);
    // Next to the executable first (the build tree), then the usual search, which also honours
    // the installed program's run path.
    if (QCoreApplication::instance()) {
        const QString local = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                              + QLatin1String(LibraryFile);
        if (QFileInfo(local).isFile()) {
            // RTLD_NOW makes an unresolvable dependency fail here rather than at a later call; if
            // this copy fails to open, the search below is still tried.
            if (void *handle = dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL))
                return handle;
        }
    }
    return dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
}

template<typename T>
bool Resolve(void *handle, const char *name, T &function)
{
    function = reinterpret_cast<T>(dlsym(handle, name));
    return function != nullptr;
}

} // namespace

ArchiveLibrary &ArchiveLibrary::Instance()
{
    static ArchiveLibrary library;
    return library;
}

// The first caller loads; every later call returns the cached result, a failure included, so a
// missing library is not looked for again until ResetForTesting. Each public call passes through
// here via IsReady and releases g_loadMutex before taking g_callMutex.
ArchiveLibrary::State ArchiveLibrary::LoadState()
{
    std::lock_guard lock(g_loadMutex);
    if (m_tried)
        return m_state;
    m_tried = true;
    void *handle = OpenLibrary();
    if (!handle) {
        m_state = State::Missing;
        return m_state;
    }
    auto functions = new Functions;
    functions->handle = handle;
    // Bitwise & rather than && runs every Resolve, so each pointer is filled or null even after a
    // missing one.
    const bool all = Resolve(handle, "Unlha", functions->unlha)
                     & Resolve(handle, "UnlhaGetVersion", functions->getVersion)
                     & Resolve(handle, "UnlhaGetRunning", functions->getRunning)
                     & Resolve(handle, "UnlhaCheckArchive", functions->checkArchive)
                     & Resolve(handle, "UnlhaOpenArchive", functions->openArchive)
                     & Resolve(handle, "UnlhaFindFirst", functions->findFirst)
                     & Resolve(handle, "UnlhaFindNext", functions->findNext)
                     & Resolve(handle, "UnlhaCloseArchive", functions->closeArchive);
    // A partial library is unloaded at once and m_functions stays null, so no call can reach a
    // half-filled table.
    if (!all) {
        dlclose(handle);
        delete functions;
        m_state = State::FunctionMissing;
        return m_state;
    }
    m_functions = functions;
    m_state = State::Ready;
    return m_state;
}

int ArchiveLibrary::GetVersion()
{
    if (!IsReady())
        return -1;
    std::lock_guard lock(g_callMutex);
    return m_functions->getVersion();
}

int ArchiveLibrary::CheckArchive(const QString &path, int mode)
{
    if (!IsReady())
        return 0;
    std::lock_guard lock(g_callMutex);
    // The UTF-8 temporary lives until the end of the full expression, so the pointer stays valid
    // for the whole call.
    return m_functions->checkArchive(path.toUtf8().constData(), mode);
}

void *ArchiveLibrary::OpenArchive(const QString &path, std::uint32_t mode)
{
    if (!IsReady())
        return nullptr;
    std::lock_guard lock(g_callMutex);
    return m_functions->openArchive(nullptr, path.toUtf8().constData(), mode);
}

int ArchiveLibrary::FindFirst(void *archive, const QString &wildcards, MemberRecord &record)
{
    if (!IsReady())
        return -1;
    std::lock_guard lock(g_callMutex);
    return m_functions->findFirst(archive, wildcards.toUtf8().constData(), record.bytes.data());
}

int ArchiveLibrary::FindNext(void *archive, MemberRecord &record)
{
    if (!IsReady())
        return -1;
    std::lock_guard lock(g_callMutex);
    return m_functions->findNext(archive, record.bytes.data());
}

int ArchiveLibrary::CloseArchive(void *archive)
{
    if (!IsReady())
        return -1;
    std::lock_guard lock(g_callMutex);
    return m_functions->closeArchive(archive);
}

int ArchiveLibrary::Unlha(const QString &commandLine)
{
    if (!IsReady())
        return -1;
    std::lock_guard lock(g_callMutex);
    // No output buffer is passed (null with size 0); only the result code comes back.
    return m_functions->unlha(nullptr, commandLine.toUtf8().constData(), nullptr, 0);
}

void ArchiveLibrary::SetLibraryFileForTesting(const QString &file)
{
    // Taken so a load cannot read the name halfway through a change; the name counts only for a
    // load that has not happened yet.
    std::lock_guard lock(g_loadMutex);
    g_testFile = file;
    g_useTestFile = !file.isEmpty();
}

void ArchiveLibrary::ResetForTesting()
{
    ArchiveLibrary &library = Instance();
    // Not while a call is inside the library being unloaded.
    std::scoped_lock lock(g_callMutex, g_loadMutex);
    if (library.m_functions) {
        dlclose(library.m_functions->handle);
        delete library.m_functions;
        library.m_functions = nullptr;
    }
    // With m_tried cleared the next call loads again, using whatever SetLibraryFileForTesting set
    // meanwhile.
    library.m_tried = false;
    library.m_state = State::Missing;
}

QString QuoteArgument(const QString &argument)
{
    static const QString SplittingCharacters = QStringLiteral(" \t\r\n\"");
    // Empty arguments need quotes too, or they would vanish from the command line. Example: my "x"
    // file becomes "my ""x"" file", while a.lzh stays unchanged.
    const bool needsQuotes = argument.isEmpty()
                             || std::any_of(argument.cbegin(), argument.cend(), [](QChar c) {
                                    return SplittingCharacters.contains(c);
                                });
    if (!needsQuotes)
        return argument;
    QString quoted = argument;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace sources
