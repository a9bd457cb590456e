/*
 * Finds the binaries mapped into this process and turns them, and raw addresses, into the values a
 * symbolication service needs. dl_iterate_phdr calls add_image() for each loaded object, which
 * measures the object's span and has build_id_of() read its id from mapped memory. image_at() and
 * debug_images() both decide through holds(), so they agree on which image an address belongs to.
 * The remaining functions convert text and keep no state.
 */
#include "crash/images.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/encoding.h"

namespace talvoy::crash {
namespace {

std::string program_path() {
    char path[4096];
    // readlink adds no terminating null, so the length it returns has to bound the string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The NT_GNU_BUILD_ID note among the object's PT_NOTE segments.
std::string build_id_of(const dl_phdr_info& info) {
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_NOTE) continue;
        // Header addresses are relative to where the object was loaded.
        const char* at = reinterpret_cast<const char*>(info.dlpi_addr + header.p_vaddr);
        const char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            // Names and descriptors are padded to four bytes: a size of 5 takes up 8.
            const char* desc = name + ((note->n_namesz + 3) & ~3u);
            // Ends the scan of this segment only; later note segments are still tried.
            if (desc + note->n_descsz > end) break;
            // The name size of 4 counts the null after "GNU".
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::string_view(name, 3) == "GNU")
                return base::hex_lower(std::string_view(desc, note->n_descsz));
            at = desc + ((note->n_descsz + 3) & ~3u);
        }
    }
    return {};
}

// Returns 0 on each path, because any other value would stop the iteration.
int add_image(dl_phdr_info* info, std::size_t, void* out) {
    auto& images = *static_cast<std::vector<Image>*>(out);
    std::string path = info->dlpi_name ? info->dlpi_name : "";
    // The program itself is reported first and without a name, so a nameless object counts as the
    // program only while the list is empty.
    if (path.empty()) {
        if (!images.empty()) return 0;  // the vDSO and other nameless objects
        path = program_path();
    }
    // The image spans its loadable segments; a position-dependent program is not at address 0.
    ElfW(Addr) low = ~ElfW(Addr){0}, high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        // Rounds down to the segment's alignment: 0x1234 with 0x1000 gives 0x1000.
        low = std::min(low, header.p_vaddr & ~(header.p_align > 0 ? header.p_align - 1 : 0));
        high = std::max(high, header.p_vaddr + header.p_memsz);
    }
    if (high == 0) return 0;
    images.push_back(Image{std::move(path), info->dlpi_addr + low, high - low, build_id_of(*info)});
    return 0;
}

bool holds(const Image& image, std::uintptr_t address) {
    // Subtracting avoids the overflow that base plus size could have. The end is exclusive.
    return address >= image.base && address - image.base < image.size;
}

}  // namespace

std::vector<Image> loaded_images() {
    std::vector<Image> images;
    dl_iterate_phdr(add_image, &images);
    return images;
}

std::optional<std::uintptr_t> parse_address(std::string_view text) {
    // from_chars does not accept a "0x" prefix in base 16.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    std::uintptr_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole text must be digits, so "7fzz" is refused, as is a number too large for an
    // address.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string hex_address(std::uintptr_t address) {
    char text[2 + 2 * sizeof address + 1];
    std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(address));
    return text;
}

std::string debug_id(std::string_view build_id) {
    if (build_id.size() < 32) return {};
    std::string hex(build_id.substr(0, 32));
    // Swaps digit pairs, not single digits, so each byte stays readable while their order turns
    // round.
    const auto swap_bytes = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = 0; i < count / 2; ++i)
            for (std::size_t k = 0; k < 2; ++k) std::swap(hex[from + 2 * i + k], hex[from + 2 * (count - 1 - i) + k]);
    };
    swap_bytes(0, 4);
    swap_bytes(8, 2);
    swap_bytes(12, 2);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20);
}

// The pointer refers into `images` and is valid only while that vector is unchanged.
const Image* image_at(const std::vector<Image>& images, std::uintptr_t address) {
    for (const Image& image : images)
        if (holds(image, address)) return &image;
    return nullptr;
}

json::Json debug_images(const std::vector<Image>& images, const std::vector<std::uintptr_t>& addresses) {
    json::Json out = json::Json::array();
    for (const Image& image : images) {
        if (std::none_of(addresses.begin(), addresses.end(), [&](std::uintptr_t at) { return holds(image, at); })) continue;
        json::Json entry = {{"type", "elf"}, {"code_file", image.path}, {"image_addr", hex_address(image.base)},
                            {"image_size", image.size}};
        if (!image.build_id.empty()) {
            entry["code_id"] = image.build_id;
            // An id under 16 bytes still gives a code_id, but no debug_id.
            if (const std::string id = debug_id(image.build_id); !id.empty()) entry["debug_id"] = id;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace talvoy::crash
