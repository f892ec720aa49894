// Linked into every test program (nqp_add_test): before main() runs, the
// process gets a home folder of its own, made fresh under the temporary
// folder and removed when the process ends, and none of the per-user
// settings of whoever runs the tests: a default printer of their own
// (~/.cups/lpoptions, PRINTER, LPDEST), a print server of their own
// (~/.cups/client.conf, CUPS_SERVER), their language (LANGUAGE), their
// folders for settings and caches (XDG_*_HOME), their scaling, fonts, style
// and theme for Qt, and none of this project's own variables (NQP_*: a
// fault for the sandbox, answers for the client's dialogs) but those the
// test machinery sets for the tests on purpose. What a test needs of these
// it sets itself. Children of the test (print servers, helper programs, the
// client) inherit the same.
//
// Plain C and POSIX only: it runs before any Qt object exists.

#include "OwnHome.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Plain storage: set before the program's own initialisers run, which must
// not set it again.
char g_home[4096];
pid_t g_owner = 0;

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    ::remove(path);
    return 0;
}

void removeHome()
{
    // A child made by fork() alone leaves the folder to its parent.
    if (g_home[0] && ::getpid() == g_owner)
        ::nftw(g_home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The project's variables a test may be run with on purpose: the fake
// print queue's pause (ctest's paused runs), the test machinery's own
// (NQP_TEST_*), and the folders and files a developer asks the tests to
// leave pictures of what they show in.
bool keptForTests(const char *name, size_t length)
{
    static const char *const kept[] = {"NQP_FAKE_QUEUE_PAUSE_MS", "NQP_SCREENSHOT_DIR",
                                       "NQP_RENDER_DIR", "NQP_GALLERY_PNG", "NQP_CARD_SHOT",
                                       "NQP_SETTINGS_SHOT"};
    for (const char *k : kept)
        if (std::strlen(k) == length && std::strncmp(name, k, length) == 0)
            return true;
    return length > 9 && std::strncmp(name, "NQP_TEST_", 9) == 0;
}

void dropProjectVariables()
{
    // Names first, then unset: unsetenv changes environ under the walk.
    std::vector<std::string> names;
    for (char **entry = environ; entry && *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        const size_t length = equals ? size_t(equals - *entry) : std::strlen(*entry);
        if (std::strncmp(*entry, "NQP_", 4) == 0 && !keptForTests(*entry, length))
            names.emplace_back(*entry, length);
    }
    for (const std::string &name : names)
        ::unsetenv(name.c_str());
}

// The temporary folder written as Qt writes it (QDir::tempPath(), which
// cleans TMPDIR): no "//", "." or ".." and no "/" at the end, so that the home
// made under it is named by HOME as QDir::homePath() names it. A relative one
// is taken from the working folder: a home is an absolute path.
std::string cleanFolder(const char *given)
{
    std::string whole;
    if (given[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here))
            whole = here;
        whole += '/';
    }
    whole += given;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string &part : parts)
        clean += '/' + part;
    return clean.empty() ? std::string("/") : clean;
}

bool isFolder(const char *path)
{
    struct stat info;
    return path && *path == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void makeOwnHome()
{
    // A program a test starts (itself again, the client, a helper) makes its
    // home inside the test's (NQP_TEST_HOME, which each sets for its own
    // children): one killed, which cannot remove its own, leaves nothing
    // behind once the test ends. Others make theirs under the temporary folder.
    const char *parent = std::getenv("NQP_TEST_HOME");
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder =
        cleanFolder(isFolder(parent) ? parent : (tmp && *tmp) ? tmp : "/tmp");
    const int length = std::snprintf(g_home, sizeof g_home, "%s/nqp-home-XXXXXX",
                                     folder == "/" ? "" : folder.c_str());
    if (length <= 0 || size_t(length) >= sizeof g_home || !::mkdtemp(g_home)) {
        std::fprintf(stderr, "test: no home folder of its own (%s): %s\n", g_home,
                     std::strerror(errno));
        std::abort();
    }
    g_owner = ::getpid();
    std::atexit(removeHome);
    ::setenv("HOME", g_home, 1);
    ::setenv("NQP_TEST_HOME", g_home, 1);

    static const char *const personal[] = {
        // Folders below the home that the user may have moved elsewhere.
        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
        // The print system: the user's default printer and server.
        "PRINTER", "LPDEST", "CUPS_SERVER", "CUPS_USER", "CUPS_ENCRYPTION",
        // The language: LANGUAGE comes before LANG for the languages Qt offers.
        "LANGUAGE",
        // How Qt draws: scaling, fonts' resolution, style and theme.
        "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
        "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI",
        "QT_DEVICE_PIXEL_RATIO", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"};
    for (const char *name : personal)
        ::unsetenv(name);
    // One locale, as ctest sets it: a run of the program by hand gets the same.
    static const char *const locale[] = {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE",
                                         "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                                         "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT",
                                         "LC_IDENTIFICATION"};
    for (const char *name : locale)
        ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    dropProjectVariables();
}

// Before every other initialiser of the program (Qt's among them).
__attribute__((constructor(101))) void ownHomeFirst()
{
    makeOwnHome();
}

} // namespace

const char *nqpTestHome()
{
    return g_home;
}

bool nqpTestHomeInEffect()
{
    // The same folder however HOME writes it ("//", a "/" at the end, a link
    // to it): compared by what it is, not by its name.
    const char *home = std::getenv("HOME");
    if (!g_home[0] || ::getpid() != g_owner || !home || !*home)
        return false;
    struct stat own, named;
    return ::stat(g_home, &own) == 0 && ::stat(home, &named) == 0 && S_ISDIR(own.st_mode)
        && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}
