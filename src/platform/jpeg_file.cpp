#include "platform/jpeg_file.h"

#include "platform/file_access.h"

#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg's own error handler ends the process; this one returns to encode().
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    jpeg_error_mgr* install();
    void copyMessage(char* out) const { std::snprintf(out, JMSG_LENGTH_MAX, "%s", message); }
};

extern "C" void errorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->base.format_message(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

extern "C" void outputMessage(j_common_ptr) {} // warnings are not shown anywhere

jpeg_error_mgr* ErrorManager::install()
{
    jpeg_std_error(&base);
    base.error_exit = errorExit;
    base.output_message = outputMessage;
    message[0] = '\0';
    return &base;
}

// The encoded file in one growing block of memory that this file owns, so an
// encoder error at any point leaves nothing dangling. (The library's own memory
// destination frees its first block on growth but keeps handing it out.)
struct Encoded {
    jpeg_destination_mgr pub{};
    JOCTET* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
    ~Encoded() { std::free(data); }
};

constexpr size_t firstBlockSize = 64 * 1024;

extern "C" void initDestination(j_compress_ptr cinfo)
{
    auto* out = reinterpret_cast<Encoded*>(cinfo->dest);
    out->data = static_cast<JOCTET*>(std::malloc(firstBlockSize));
    if (!out->data)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    out->capacity = firstBlockSize;
    out->pub.next_output_byte = out->data;
    out->pub.free_in_buffer = out->capacity;
}

// Called when the block is full, however much was written into it.
extern "C" boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* out = reinterpret_cast<Encoded*>(cinfo->dest);
    const size_t grown = out->capacity * 2;
    auto* bigger = static_cast<JOCTET*>(std::realloc(out->data, grown));
    if (!bigger)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 11);
    out->data = bigger;
    out->pub.next_output_byte = bigger + out->capacity;
    out->pub.free_in_buffer = grown - out->capacity;
    out->capacity = grown;
    return TRUE;
}

extern "C" void termDestination(j_compress_ptr cinfo)
{
    auto* out = reinterpret_cast<Encoded*>(cinfo->dest);
    out->size = out->capacity - out->pub.free_in_buffer;
}

// Only plain C data lives in this frame, so the long jump back from libjpeg
// skips no destructor.
bool encode(const unsigned char* pixels, int width, int height, qsizetype bytesPerLine, int quality,
            Encoded& out, char* message)
{
    jpeg_compress_struct cinfo{}; // zeroed, so destroying it after an early error is safe
    ErrorManager errors;
    cinfo.err = errors.install();
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        errors.copyMessage(message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    out.pub.init_destination = initDestination;
    out.pub.empty_output_buffer = emptyOutputBuffer;
    out.pub.term_destination = termDestination;
    cinfo.dest = &out.pub;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + bytesPerLine * qsizetype(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Decodes into `image` (made by the caller once the size is known, through
// `allocate`). Only plain C data lives in this frame, as in encode().
bool decode(const unsigned char* data, size_t size, QImage* (*allocate)(void*, int, int), void* context,
            char* message)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    cinfo.err = errors.install();
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        errors.copyMessage(message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    QImage* image = allocate(context, int(cinfo.output_width), int(cinfo.output_height));
    if (!image) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", "Not enough memory for the picture.");
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool writeJpegFile(const QImage& image, const QString& fileName, int quality, QString* error)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return fail(error, QStringLiteral("There is no picture to save."));
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return fail(error, QStringLiteral("Not enough memory to convert the picture."));

    Encoded encoded;
    char message[JMSG_LENGTH_MAX] = {};
    if (!encode(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), std::clamp(quality, 1, 100),
                encoded, message))
        return fail(error, QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(message)));

    return writeWholeFile(
        fileName, QByteArray::fromRawData(reinterpret_cast<const char*>(encoded.data), qsizetype(encoded.size)),
        error);
}

QImage readJpegFile(const QString& fileName, QString* error)
{
    // A still is a few hundred kilobytes; anything but a regular file is refused.
    const FileContents contents = readRegularFile(fileName, 64 * 1024 * 1024);
    if (!contents.ok()) {
        fail(error, contents.error);
        return {};
    }
    const QByteArray& bytes = contents.bytes;
    if (bytes.isEmpty()) {
        fail(error, QStringLiteral("The file holds no picture."));
        return {};
    }
    QImage image;
    const auto allocate = [](void* context, int width, int height) -> QImage* {
        auto* target = static_cast<QImage*>(context);
        *target = QImage(width, height, QImage::Format_RGB888);
        return target->isNull() ? nullptr : target;
    };
    char message[JMSG_LENGTH_MAX] = {};
    if (!decode(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), allocate, &image,
                message)) {
        fail(error, QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(message)));
        return {};
    }
    return image;
}
