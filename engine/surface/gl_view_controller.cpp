/*
 * Draws decoded video frames with OpenGL ES 2 through a two-slot ring shared by a video thread and
 * the drawing thread, and forwards playback calls to control_. The video thread calls
 * initEGLOnThread once and then drawVideoFrame for each frame. drawVideoFrame waits until the view
 * is loaded and no frame is queued, uploads into slots_[write_index_] and raises queued_. On the
 * drawing thread, drawFrame shows slots_[read_index_] and frees it, while redrawFrame repeats the
 * slot shown last. ring_lock_ guards queued_, loaded_, abort_ and hidden_, and ring_changed_ wakes
 * a waiting video thread after each change.
 */
#include "engine/surface/gl_view_controller.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "engine/base/os_sync.h"
#include "engine/player/pixel_formats.h"

namespace {

// The full-view quad as a triangle strip: bottom-left, bottom-right, top-left, top-right, in clip
// coordinates.
const float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};

// Rounds up, for chroma planes of odd sizes: DivideUp(1081, 2) is 541.
int DivideUp(int value, int divisor) {
    return (value + divisor - 1) / divisor;
}

}  // namespace

GLViewController::GLViewController(GpuContextProvider* provider, PlayerSettings settings,
                                   VPlaylistCatchManager* manager, std::string playlist_cache_dir)
    : provider_(provider),
      control_(this, std::move(settings), manager, std::move(playlist_cache_dir)) {
    os_mutex_init(&ring_lock_);
    os_cond_init(&ring_changed_);
}

// Each video thread sees the Upload it made in initEGLOnThread, so drawVideoFrame can finish a
// context setup that was put off until the view existed.
thread_local GLViewController::Upload* GLViewController::thread_upload_ = nullptr;

// CloseVideo comes first, so any frame waiting in drawVideoFrame gives up before GL objects go.
// Textures and programs are deleted only when a view was loaded and its context can be made
// current.
GLViewController::~GLViewController() {
    CloseVideo();
    bool loaded = false;
    {
        OsMutexLock hold(&ring_lock_);
        loaded = loaded_;
    }
    if (loaded && provider_->MakeDrawingCurrent()) {
        DeleteTextures(&slots_[0]);
        DeleteTextures(&slots_[1]);
        shader_program_delete(&yuv_program_);
        shader_program_delete(&rgb_program_);
    }
    os_cond_destroy(&ring_changed_);
    os_mutex_destroy(&ring_lock_);
}

// Loads each shader program once, keeping a program already made, and then resets the ring under
// the lock.
bool GLViewController::loadView() {
    if (!provider_->MakeDrawingCurrent()) {
        return false;
    }
    // Both programs are made here, so a media of another pixel format never changes the one
    // the picture on screen is drawn with.
    if (yuv_program_.program == 0) {
        yuv_program_ = shader_program_load("YUVPlanarShader");
    }
    if (rgb_program_.program == 0) {
        rgb_program_ = shader_program_load("RGBShader");
    }
    OsMutexLock hold(&ring_lock_);
    // Slots from an earlier view are not drawn again, and any frame the video thread counted as
    // queued is forgotten.
    queued_ = 0;
    write_index_ = 0;
    read_index_ = 0;
    shown_ = false;
    loaded_ = true;
    // A view made anew (its window changed) while a frame waited for it: the video thread
    // waits for the frame to be drawn, which is now forgotten. A video thread waiting for
    // the first view goes on.
    pthread_cond_broadcast(&ring_changed_);
    return true;
}

int GLViewController::queued_frames() const {
    OsMutexLock hold(&ring_lock_);
    return queued_;
}

double GLViewController::shownFrameTime() const {
    // The shown frame is the slot before read_index_, since drawFrame advances the index after
    // drawing.
    return shown_ ? slots_[read_index_ ^ 1].frame_time : NAN;
}

void GLViewController::notify(int32_t code, int64_t value) {
    SurfaceDelegate* delegate = notify_delegate_.load();
    if (delegate != nullptr) {
        delegate->notify(code, value);
    }
}

bool GLViewController::WaitForView() {
    // The caller holds ring_lock_. Returns false when abort_ or hidden_ ended the wait before any
    // view was loaded.
    while (!loaded_ && !abort_ && !hidden_) {
        os_cond_wait(&ring_changed_, &ring_lock_);
    }
    return loaded_;
}

// The returned pointer owns the new Upload and is freed by ReleaseEGLOnThread.
void* GLViewController::initEGLOnThread(int pixel_format) {
    pixel_format_ = pixel_format;
    is_yuv_ = pixel_format_is_yuv(pixel_format);
    // Packed RGB formats get a matching GL format and type. Any other format is uploaded as
    // one-byte luminance planes.
    switch (pixel_format) {
        case AV_PIX_FMT_RGB24:
            texture_format_ = GL_RGB;
            texture_type_ = GL_UNSIGNED_BYTE;
            break;
        case AV_PIX_FMT_RGB565LE:
            texture_format_ = GL_RGB;
            texture_type_ = GL_UNSIGNED_SHORT_5_6_5;
            break;
        // GLES2 has no 5-5-5 type without alpha, so RGB555 is uploaded as 5-5-5-1 after
        // UploadPlane shifts each pixel.
        case AV_PIX_FMT_RGB555LE:
            texture_format_ = GL_RGBA;
            texture_type_ = GL_UNSIGNED_SHORT_5_5_5_1;
            break;
        default:
            texture_format_ = GL_LUMINANCE;
            texture_type_ = GL_UNSIGNED_BYTE;
            break;
    }
    // The media opens while the view is still being made (the window set up for OpenGL):
    // the first picture is decoded as soon as the view can take it.
    bool loaded = false;
    {
        OsMutexLock hold(&ring_lock_);
        loaded = WaitForView();
    }
    auto upload = std::make_unique<Upload>();
    // If the wait ended without a view, no context is made now. asked stays false, so
    // drawVideoFrame makes the context later.
    if (loaded) {
        MakeUploadContext(upload.get());
    }
    thread_upload_ = upload.get();
    return upload.release();
}

void GLViewController::MakeUploadContext(Upload* upload) {
    // asked is set even when creation fails, so a failed context is not retried on every frame.
    upload->asked = true;
    upload->context = provider_->CreateUploadContext();
    if (upload->context != nullptr) {
        // Rows of odd widths are not 4-byte aligned.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
}

void GLViewController::ReleaseEGLOnThread(void* context) {
    // Takes back ownership, so the Upload is freed on every return path; a null context does
    // nothing.
    std::unique_ptr<Upload> upload(static_cast<Upload*>(context));
    if (!upload) {
        return;
    }
    // Cleared only when it is this thread's own Upload, so no later frame reaches a freed one.
    if (thread_upload_ == upload.get()) {
        thread_upload_ = nullptr;
    }
    if (upload->context != nullptr) {
        provider_->ReleaseUploadContext(upload->context);
    }
}

void GLViewController::DeleteTextures(Slot* slot) {
    // Zeroed names and sizes make the slot read as empty, so drawVideoFrame creates fresh textures
    // for it.
    for (unsigned& texture : slot->textures) {
        if (texture != 0) {
            glDeleteTextures(1, &texture);
            texture = 0;
        }
    }
    slot->texture_width = 0;
    slot->texture_height = 0;
}

void GLViewController::CreateTextures(Slot* slot, int width, int height, int h_divisor,
                                      int v_divisor) {
    const int planes = is_yuv_ ? 3 : 1;
    // Textures of the frame's own size: GLES2 takes any size with clamped edges and no
    // mipmaps, and rounding 1080 lines up to 2048 nearly doubled what each slot holds.
    const int texture_width = width;
    const int texture_height = height;
    for (int i = 0; i < planes; ++i) {
        // Chroma planes are the luma size divided by the divisors, rounded up. A 1920 by 1080
        // frame with divisors 2 and 2 gets 960 by 540 U and V textures.
        const int w = i == 0 ? texture_width : DivideUp(texture_width, h_divisor);
        const int h = i == 0 ? texture_height : DivideUp(texture_height, v_divisor);
        glGenTextures(1, &slot->textures[i]);
        glBindTexture(GL_TEXTURE_2D, slot->textures[i]);
        // Allocated with no data; the pixels come later through glTexSubImage2D in UploadPlane.
        // The internal format equals the format, as GLES2 requires.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(texture_format_), w, h, 0,
                     texture_format_, texture_type_, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    slot->texture_width = texture_width;
    slot->texture_height = texture_height;
    slot->texture_format = texture_format_;
    slot->texture_type = texture_type_;
    slot->yuv = is_yuv_;
    // Records the filter just set, so DrawSlot changes it only when the view switches between
    // native size and scaled.
    slot->first_filter = GL_LINEAR;
}

// Uploads `rows` rows of `upload_width` pixels. GLES2 cannot skip line padding or walk rows
// backwards, so a plane whose lines are not exactly that long, or that is stored bottom-up,
// is first copied row by row (`copy_bytes` of each line) into a packed buffer.
void GLViewController::UploadPlane(unsigned texture, int unit, const uint8_t* plane, int line_size,
                                   int upload_width, int copy_bytes, int rows,
                                   int bytes_per_pixel) {
    const int packed_line = upload_width * bytes_per_pixel;
    const uint8_t* pixels = plane;
    const bool rgb555 = pixel_format_ == AV_PIX_FMT_RGB555LE;
    // Packed rows are upload_width pixels long. Any other stride, or RGB555, whose bits must move,
    // goes through conversion_buffer_.
    if (line_size != packed_line || rgb555) {
        // Zero-filled, so the part of each row past the copied bytes is defined.
        conversion_buffer_.assign(static_cast<size_t>(packed_line) * rows, 0);
        // Never copies more than a packed row or a source line holds.
        const int bytes = std::min({copy_bytes, packed_line, std::abs(line_size)});
        for (int row = 0; row < rows; ++row) {
            uint8_t* out = conversion_buffer_.data() + static_cast<size_t>(row) * packed_line;
            // Each next row lies line_size bytes away, before the previous one when line_size is
            // negative, and is packed after it in the buffer.
            std::memcpy(out, plane + static_cast<ptrdiff_t>(row) * line_size,
                        static_cast<size_t>(bytes));
            if (rgb555) {
                // 5-5-5 in the low bits to 5-5-5-1: shift up a bit, alpha bit 0.
                for (int i = 0; i + 1 < bytes; i += 2) {
                    // For example, 0x7FFF becomes 0xFFFE: red, green and blue move up one bit and
                    // the alpha bit is 0.
                    const int pixel = (out[i] | (out[i + 1] << 8)) << 1;
                    out[i] = static_cast<uint8_t>(pixel);
                    out[i + 1] = static_cast<uint8_t>(pixel >> 8);
                }
            }
        }
        pixels = conversion_buffer_.data();
    }
    // Each plane is uploaded on the texture unit that DrawSlot samples it from.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, upload_width, rows, texture_format_, texture_type_,
                    pixels);
}

// Called by the video thread for each decoded frame. It blocks until the view is loaded and no
// frame is waiting to be drawn.
void GLViewController::drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                                      const int line_sizes[3], int h_divisor, int v_divisor,
                                      double frame_time) {
    {
        OsMutexLock hold(&ring_lock_);
        // Waits while a frame is still queued, because the other slot then holds the frame on
        // screen, which redrawFrame may draw again. So at most one frame is ever queued, and the
        // shown slot is never written over.
        while (!abort_ && !hidden_ && (queued_ > 0 || !loaded_)) {
            os_cond_wait(&ring_changed_, &ring_lock_);
        }
        // A close or a hide drops this frame undrawn.
        if (abort_ || hidden_) {
            return;
        }
    }
    // The thread started while pictures were off and the view was still being made.
    if (thread_upload_ != nullptr && !thread_upload_->asked) {
        MakeUploadContext(thread_upload_);
    }
    // Bad sizes or divisors drop the frame before any division by a divisor.
    if (width <= 0 || height <= 0 || h_divisor <= 0 || v_divisor <= 0) {
        return;
    }
    Slot& slot = slots_[write_index_];
    const int line = std::abs(line_sizes[0]);
    // Texture width: the whole line for YUV (the padding is cropped by the coordinates),
    // pixels per line for packed RGB.
    const int texture_width = is_yuv_ ? line : line / h_divisor;
    bool created = false;
    // A slot keeps its textures while they are at least as big and of the same kind, so smaller
    // frames reuse them. Only growth or a change of format recreates them.
    if (slot.textures[0] != 0 &&
        (slot.texture_width < texture_width || slot.texture_height < height ||
         slot.texture_format != texture_format_ || slot.texture_type != texture_type_ ||
         slot.yuv != is_yuv_)) {
        DeleteTextures(&slot);
    }
    if (slot.textures[0] == 0) {
        CreateTextures(&slot, texture_width, height, h_divisor, v_divisor);
        created = true;
    }
    // The coordinates crop the texture to the frame, minus half a texel so linear filtering does
    // not blend in the padding. Width 1920 in a 2048 texture gives 1919.5 / 2048, about 0.9373.
    if (created || width != slot.last_width || height != slot.last_height) {
        const float w = static_cast<float>(width) / static_cast<float>(slot.texture_width) -
                        0.5f / static_cast<float>(slot.texture_width);
        const float h = static_cast<float>(height) / static_cast<float>(slot.texture_height) -
                        0.5f / static_cast<float>(slot.texture_height);
        // The frame's first row sits at t 0 and the quad's bottom corners take h, so row 0 is
        // shown at the top.
        const float coordinates[8] = {0, h, w, h, 0, 0, w, 0};
        std::memcpy(slot.texture_coordinates, coordinates, sizeof(coordinates));
        slot.last_width = width;
        slot.last_height = height;
    }
    if (is_yuv_) {
        // NOLINTNEXTLINE(readability-suspicious-call-argument): luma bytes are its pixels
        UploadPlane(slot.textures[0], 0, planes[0], line_sizes[0], texture_width, width, height, 1);
        const int chroma_width = texture_width / h_divisor;
        const int chroma_rows = DivideUp(height, v_divisor);
        // The visible chroma width, rounded up: a width of 1919 with divisor 2 gives 960.
        const int chroma_bytes = DivideUp(width, h_divisor);
        UploadPlane(slot.textures[1], 1, planes[1], line_sizes[1], chroma_width, chroma_bytes,
                    chroma_rows, 1);
        UploadPlane(slot.textures[2], 2, planes[2], line_sizes[2], chroma_width, chroma_bytes,
                    chroma_rows, 1);
    } else {
        // For packed RGB, h_divisor serves as bytes per pixel. With h_divisor 3, a 1280-wide frame
        // in 3840-byte lines gets a 1280-pixel texture, and since 3840 equals the packed row, the
        // rows are uploaded without a copy.
        UploadPlane(slot.textures[0], 0, planes[0], line_sizes[0], texture_width, width * h_divisor,
                    height, h_divisor);
    }
    // Submits the upload commands before the slot is counted as queued, since the drawing thread
    // samples these textures from its own context.
    glFlush();
    slot.frame_time = frame_time;
    // The slot is handed over only after its upload. queued_ rises under the lock, and frameReady
    // tells the delegate that a frame waits for drawFrame.
    write_index_ ^= 1;
    {
        OsMutexLock hold(&ring_lock_);
        ++queued_;
    }
    if (SurfaceDelegate* delegate = notify_delegate_.load()) {
        delegate->frameReady();
    }
}

bool GLViewController::drawFrame() {
    {
        OsMutexLock hold(&ring_lock_);
        // Nothing queued; the caller can use redrawFrame to repeat the frame on screen.
        if (queued_ == 0) {
            return false;
        }
    }
    // Drawn outside the lock. The video thread cannot write this slot while queued_ is still above
    // zero.
    DrawSlot(&slots_[read_index_]);
    read_index_ ^= 1;
    shown_ = true;
    OsMutexLock hold(&ring_lock_);
    --queued_;
    // Wakes a video thread waiting for a free slot.
    os_cond_signal(&ring_changed_);
    return true;
}

bool GLViewController::redrawFrame() {
    if (!shown_) {
        return false;
    }
    // read_index_ ^ 1 is the slot that drawFrame drew last.
    DrawSlot(&slots_[read_index_ ^ 1]);
    return true;
}

void GLViewController::DrawSlot(Slot* slot) {
    int width = 0;
    int height = 0;
    provider_->DrawableSize(&width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, provider_->DrawFramebuffer());
    glViewport(0, 0, width, height);
    const ShaderProgram& program = slot->yuv ? yuv_program_ : rgb_program_;
    // A program that did not load gives a black view instead of a picture.
    if (program.program == 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // The quad covers the whole view and is opaque: nothing needs clearing under it.
        const int filter =
            width == slot->last_width && height == slot->last_height ? GL_NEAREST : GL_LINEAR;
        glUseProgram(program.program);
        const int planes = slot->yuv ? 3 : 1;
        const int samplers[3] = {program.y_texture, program.u_texture, program.v_texture};
        for (int i = 0; i < planes; ++i) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, slot->textures[i]);
            glUniform1i(samplers[i], i);
            if (i == 0 && filter != slot->first_filter) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                slot->first_filter = filter;
            }
        }
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, slot->texture_coordinates);
        glEnableVertexAttribArray(1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    provider_->Present();
}

bool GLViewController::LoadVideo(const char* url, const char* subtitle_file, int media_type,
                                 double start_position) {
    // Closing the earlier media sets abort_. abort_ is then cleared, so frames of the new media
    // are not dropped.
    CloseVideo();
    {
        OsMutexLock hold(&ring_lock_);
        abort_ = false;
    }
    return control_.LoadVideo(url, subtitle_file, media_type, start_position);
}

void GLViewController::CloseVideo() {
    {
        // A frame waiting for a free slot gives up, so the video thread can be joined.
        OsMutexLock hold(&ring_lock_);
        abort_ = true;
        pthread_cond_broadcast(&ring_changed_);
    }
    control_.CloseVideo();
}

void GLViewController::playVideo() {
    control_.playVideo();
}

void GLViewController::pauseVideo() {
    control_.pauseVideo();
}

void GLViewController::seekTo(double seconds) {
    control_.seekTo(seconds);
}

void GLViewController::setPlaybackRate(double rate) {
    control_.setPlaybackRate(rate);
}

void GLViewController::setVideoHidden(bool hidden) {
    {
        OsMutexLock hold(&ring_lock_);
        // Wakes a waiting video thread, which then drops its frame; the ring itself is left
        // unchanged.
        hidden_ = hidden;
        pthread_cond_broadcast(&ring_changed_);
    }
    control_.setVideoHidden(hidden);
}

double GLViewController::playbackRate() const {
    return control_.playbackRate();
}

double GLViewController::getDuration() const {
    return control_.getDuration();
}

double GLViewController::getCurrentPos() const {
    return control_.getCurrentPos();
}

void GLViewController::videoSize(int* width, int* height) const {
    control_.videoSize(width, height);
}

double GLViewController::sampleAspect() const {
    return control_.sampleAspect();
}

std::unique_ptr<CapturedImage> GLViewController::captureImage() {
    return control_.captureImage();
}
