/*
 * Turns encoded pictures held in memory into pixels. decode_image_frame() lets FFmpeg pull the
 * bytes through read_memory() and seek_memory(), which share one MemoryReader, and returns the
 * first decoded frame. image_from_frame() converts such a frame to tightly packed RGBA and
 * multiplies the colours by alpha. decode_image() chains the two, and load_image() puts a file
 * read in front. rotate_clockwise() works on the finished pixels alone.
 */
#include "image.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "av.h"

namespace clipwright {
namespace {

// The span does not own its bytes, so the caller's buffer must outlive the reader.
struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

int read_memory(void* opaque, uint8_t* buffer, int size) {
    auto* r = static_cast<MemoryReader*>(opaque);
    std::size_t left = r->bytes.size() - r->position;
    // FFmpeg expects AVERROR_EOF at the end of the data, not a count of 0.
    if (left == 0) return AVERROR_EOF;
    std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
    std::memcpy(buffer, r->bytes.data() + r->position, n);
    r->position += n;
    return static_cast<int>(n);
}

int64_t seek_memory(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(opaque);
    auto size = static_cast<int64_t>(r->bytes.size());
    // FFmpeg asks for the total size this way; the read position must not move.
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(r->position); break;
        case SEEK_END: base = size; break;
        default: return -1;
    }
    int64_t target = base + offset;
    // A target equal to the size is allowed: the next read then reports the end.
    if (target < 0 || target > size) return -1;
    r->position = static_cast<std::size_t>(target);
    return target;
}

struct IoFree {
    void operator()(AVIOContext* io) const {
        // avio_context_free() leaves the buffer alone, so it is freed first. It is taken from the
        // context because FFmpeg may have replaced the one originally passed in.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

}  // namespace

// The YUVJ formats imply full range by themselves, even when the frame's range tag is not set.
bool is_full_range(const AVFrame& f) {
    auto fmt = static_cast<AVPixelFormat>(f.format);
    return f.color_range == AVCOL_RANGE_JPEG || fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVJ422P ||
           fmt == AV_PIX_FMT_YUVJ444P || fmt == AV_PIX_FMT_YUVJ440P || fmt == AV_PIX_FMT_YUVJ411P;
}

const int* source_coefficients(const AVFrame& f) {
    int space = f.colorspace;
    // An untagged 1080-row frame gets the BT.709 table only when it has limited range; a
    // full-range one, as JPEG usually gives, takes the default table despite its height.
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
        space = f.height >= 720 && !is_full_range(f) ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    return sws_getCoefficients(space);
}

Result<Image> image_from_frame(const AVFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0) return fail("A picture has no pixels");
    auto fmt = static_cast<AVPixelFormat>(frame.format);
    av::Sws sws(sws_getContext(frame.width, frame.height, fmt, frame.width, frame.height, AV_PIX_FMT_RGBA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws) return fail("Cannot convert a picture");
    // The source range and table come from the frame, while the output is full range. The last
    // three values are neutral: brightness 0, and contrast and saturation 1.0 in 16.16 fixed
    // point.
    sws_setColorspaceDetails(sws.get(), source_coefficients(frame), is_full_range(frame) ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // swscale may write past the end of a row, so it converts into a padded frame first.
    av::Frame rgba = av::make_frame();
    if (!rgba) return fail("Out of memory");
    rgba->format = AV_PIX_FMT_RGBA;
    rgba->width = frame.width;
    rgba->height = frame.height;
    if (av_frame_get_buffer(rgba.get(), 0) < 0) return fail("Out of memory");
    sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, rgba->data, rgba->linesize);
    Image image;
    image.width = frame.width;
    image.height = frame.height;
    image.rgba.resize(std::size_t(frame.width) * frame.height * 4);
    // Rows of the padded frame lie linesize bytes apart, which can exceed width * 4, so each is
    // copied separately to close the gaps.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(&image.rgba[std::size_t(y) * frame.width * 4], rgba->data[0] + std::ptrdiff_t(y) * rgba->linesize[0],
                    std::size_t(frame.width) * 4);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(fmt);
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            unsigned a = image.rgba[i + 3];
            // Adding 127 rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
            for (int c = 0; c < 3; ++c) image.rgba[i + c] = static_cast<uint8_t>((image.rgba[i + c] * a + 127) / 255);
        }
    }
    return image;
}

Result<std::shared_ptr<AVFrame>> decode_image_frame(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return fail("The picture is empty");
    MemoryReader reader{bytes};
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return fail("Out of memory");
    std::unique_ptr<AVIOContext, IoFree> io(
        avio_alloc_context(buffer, kBufferSize, 0, &reader, &read_memory, nullptr, &seek_memory));
    if (!io) {
        // No context took over the buffer, so IoFree will not run and it must be freed here.
        av_free(buffer);
        return fail("Out of memory");
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return fail("Out of memory");
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    int rc = avformat_open_input(&raw, nullptr, nullptr, nullptr);
    // On failure avformat_open_input() has already freed the context, so raw gets an owner only
    // after this check. Being declared after reader and io, input is also destroyed before them.
    if (rc < 0) return fail("Not a picture: " + av::describe(rc));
    av::Input input(raw);
    int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return fail("Not a picture");
    CW_ASSIGN(av::Codec decoder, av::open_decoder(input->streams[index], 1));
    av::Packet packet = av::make_packet();
    av::Frame frame = av::make_frame();
    // The decoder is asked for a frame before each packet is fed. EAGAIN means it needs more
    // input; once the input ends, a null packet makes it release frames it still holds. After that
    // flush, anything but a frame is an error, which keeps the loop from running forever.
    bool flushed = false;
    while (true) {
        rc = avcodec_receive_frame(decoder.get(), frame.get());
        // Ownership moves to the shared pointer, so the frame outlives the decoder and the input
        // closed on return.
        if (rc == 0) return std::shared_ptr<AVFrame>(frame.release(), av::FrameFree{});
        if (rc != AVERROR(EAGAIN) || flushed) return fail("Cannot decode the picture: " + av::describe(rc));
        rc = av_read_frame(input.get(), packet.get());
        if (rc < 0) {
            avcodec_send_packet(decoder.get(), nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == index) {
            rc = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) return fail("Cannot decode the picture: " + av::describe(rc));
        } else {
            av_packet_unref(packet.get());
        }
    }
}

Result<Image> decode_image(std::span<const std::uint8_t> bytes) {
    CW_ASSIGN(std::shared_ptr<AVFrame> frame, decode_image_frame(bytes));
    return image_from_frame(*frame);
}

Result<Image> load_image(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("Cannot read the picture " + path);
    // An empty file gives an empty vector, which decode_image_frame() rejects.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode_image(bytes);
}

Image rotate_clockwise(const Image& image, int quarter_turns) {
    // Brings negative counts into 0 to 3 as well: -1 becomes (-1 + 4) % 4 = 3, and 5 becomes 1.
    int turns = ((quarter_turns % 4) + 4) % 4;
    if (turns == 0) return image;
    Image out;
    bool swap = turns % 2 == 1;
    out.width = swap ? image.height : image.width;
    out.height = swap ? image.width : image.height;
    out.rgba.resize(image.rgba.size());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int nx = 0, ny = 0;
            // For one turn of a 3x2 picture the result is 2x3, and the top left pixel (0, 0) lands
            // at (1, 0), the top right.
            if (turns == 1) { nx = image.height - 1 - y; ny = x; }
            else if (turns == 2) { nx = image.width - 1 - x; ny = image.height - 1 - y; }
            else { nx = y; ny = image.width - 1 - x; }
            std::memcpy(&out.rgba[(std::size_t(ny) * out.width + nx) * 4], image.pixel(x, y), 4);
        }
    }
    return out;
}

}  // namespace clipwright
