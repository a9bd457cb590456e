#include "gtk/shell/webview_folders.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace talvoy::gtk {
namespace {

namespace fs = std::filesystem;

// Creates the missing folders of `folder` 0700, the last one included.
void make_private_folder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    make_private_folder(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

void make_private_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// Links are not followed: what they point to is not WebKit's.
int mend(const char* path, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DP) {
        if ((info->st_mode & 07777) != 0700) ::chmod(path, 0700);
    } else if (type == FTW_F && S_ISREG(info->st_mode) && (info->st_mode & 077) != 0) {
        ::chmod(path, info->st_mode & 0700);
    }
    return 0;
}

void mend_tree(const fs::path& folder) { ::nftw(folder.c_str(), mend, 16, FTW_PHYS); }

}  // namespace

PrivateFileModes::PrivateFileModes() : saved_(::umask(077)) {}
PrivateFileModes::~PrivateFileModes() { ::umask(saved_); }

void keep_webview_folders_private(const fs::path& data, const fs::path& cache) {
    for (const auto& folder : {data, cache}) {
        make_private_folder(folder);
        ::chmod(folder.parent_path().c_str(), 0700);  // the program's own folder that holds it
        mend_tree(folder);
    }
    make_private_file(data / kCookieFile);
    make_private_file(cache / kHstsFile);
}

}  // namespace talvoy::gtk
