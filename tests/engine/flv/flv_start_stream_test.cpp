#include "engine/flv/flv_start_stream.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

#include <string>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/cache/catch_item.h"
#include "engine/flv/flv_catch_item_source.h"
#include "engine/flv/flv_splitter.h"
#include "tests/engine/flv/flv_builder.h"
#include "tests/engine/flv/memory_flv_source.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace {

using namespace vexa::test;

TEST(FlvStartUrl, AddsTheStartParameterToTheQuery) {
    EXPECT_EQ(FlvStartUrl("http://h/a.flv", 3077189), "http://h/a.flv?start=3077189");
    EXPECT_EQ(FlvStartUrl("http://h/a.flv?k=v", 0), "http://h/a.flv?k=v&start=0");
    EXPECT_EQ(FlvStartUrl("http://h/a.flv", int64_t{1} << 40),
              "http://h/a.flv?start=1099511627776");
}

std::string ReadAll(FlvSource* source) {
    std::string out;
    uint8_t buffer[777];
    int got = 0;
    while ((got = source->Read(buffer, sizeof buffer)) > 0) {
        out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
    }
    return out;
}

TEST(FlvSplicedSource, PutsTheConfigurationBeforeTheTagsOfTheStream) {
    const std::string config = "CONFIG";
    const std::string tags = "tag-bytes-after-the-header";
    struct Case {
        const char* name;
        std::string stream;
    };
    const std::string header("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    const std::string long_header =
        std::string("FLV\x01\x05\x00\x00\x00\x0c", 9) + "xyz" + std::string(4, '\0');
    for (const Case& c :
         {Case{"with_header", header + tags}, Case{"header_with_extra_bytes", long_header + tags},
          Case{"bare_tags", tags}}) {
        SCOPED_TRACE(c.name);
        MemoryFlvSource inner(c.stream);
        FlvSplicedSource spliced(std::vector<uint8_t>(config.begin(), config.end()), &inner);
        ASSERT_TRUE(spliced.Open());
        EXPECT_EQ(spliced.SplicedLength(static_cast<int64_t>(c.stream.size())), 0);
        EXPECT_EQ(ReadAll(&spliced), config + tags);
        EXPECT_EQ(spliced.SplicedLength(static_cast<int64_t>(c.stream.size())),
                  static_cast<int64_t>(config.size() + tags.size()));

        // Seeking anywhere reads what a reader of the whole spliced stream would see there.
        for (int64_t at : {0, 3, 6, 10}) {
            ASSERT_TRUE(spliced.Seek(at));
            EXPECT_EQ(spliced.Tell(), at);
            EXPECT_EQ(ReadAll(&spliced), (config + tags).substr(static_cast<size_t>(at)));
        }
        EXPECT_FALSE(spliced.Seek(-1));
    }
}

TEST(FlvSplicedSource, WaitsForAStreamWhoseHeaderHasNotArrived) {
    const std::string stream =
        std::string("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13) + "tags";
    MemoryFlvSource inner(stream);
    inner.set_available(5);
    FlvSplicedSource spliced({'C'}, &inner);
    ASSERT_TRUE(spliced.Open());
    uint8_t byte = 0;
    EXPECT_EQ(spliced.Read(&byte, 1), 1);
    EXPECT_EQ(spliced.Read(&byte, 1), 0);  // nothing yet, not an end
    inner.set_available(stream.size());
    EXPECT_EQ(ReadAll(&spliced), "tags");
}

// The MD5 of every decoded video frame of an FLV byte stream, read through a custom I/O
// context as the player core reads a byte source.
struct MemoryInput {
    const std::string* bytes;
    size_t position = 0;
};

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const size_t left = input->bytes->size() - input->position;
    if (left == 0) {
        return AVERROR_EOF;
    }
    const size_t n = std::min(left, static_cast<size_t>(size));
    std::memcpy(buffer, input->bytes->data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

std::string FrameMd5(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    std::vector<uint8_t> pixels(static_cast<size_t>(size));
    av_image_copy_to_buffer(pixels.data(), size, frame->data, frame->linesize, format, frame->width,
                            frame->height, 1);
    uint8_t digest[16];
    av_md5_sum(digest, pixels.data(), size);
    char text[33];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    }
    return text;
}

// Frames at or after `from_seconds` (all when negative); empty when the stream cannot be
// opened or decoded.
std::vector<std::string> DecodeVideo(const std::string& bytes, double from_seconds) {
    std::vector<std::string> md5s;
    MemoryInput input{&bytes};
    const int buffer_size = 32768;
    auto* buffer = static_cast<uint8_t*>(av_malloc(buffer_size));
    AVIOContext* io =
        avio_alloc_context(buffer, buffer_size, 0, &input, ReadPacket, nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    if (avformat_open_input(&format, nullptr, av_find_input_format("flv"), nullptr) == 0 &&
        avformat_find_stream_info(format, nullptr) >= 0 &&
        (stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) >= 0) {
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        decoder = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
        avcodec_parameters_to_context(decoder, parameters);
        const double time_base = av_q2d(format->streams[stream]->time_base);
        if (avcodec_open2(decoder, nullptr, nullptr) == 0) {
            auto drain = [&] {
                while (avcodec_receive_frame(decoder, frame) == 0) {
                    if (from_seconds < 0 ||
                        frame->best_effort_timestamp * time_base >= from_seconds - 0.001) {
                        md5s.push_back(FrameMd5(frame));
                    }
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) {
                    drain();
                }
                av_packet_unref(packet);
            }
            avcodec_send_packet(decoder, nullptr);
            drain();
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return md5s;
}

// What a seek 31 s into an uncached FLV segment does: look up the keyframe, download the
// segment from there into a cache item, and decode what comes back with the kept
// configuration.
TEST(FlvSplicedSource, StreamFromAKeyframeDecodesToTheFramesOfTheWholeFile) {
    const std::string file = ReadWholeFile(MediaPath("flv/long.flv"));
    ASSERT_FALSE(file.empty());
    MemoryFlvSource whole(file);
    RefPtr<flvsplitter> splitter(new flvsplitter(&whole));
    ASSERT_TRUE(splitter->ReadHeader());
    splitter->ReadIndex();
    int64_t position = 0;
    ASSERT_EQ(splitter->Lookup(31000, &position), 1);
    double keyframe_time = -1;
    for (const FlvKeyframe& keyframe : splitter->keyframes()) {
        if (static_cast<int64_t>(keyframe.position) == position) {
            keyframe_time = keyframe.time;
        }
    }
    ASSERT_GT(keyframe_time, 29);

    WebServerOptions options;
    options.kind = WebServerKind::kNginx;
    options.document_root = MediaFolder() + "/flv";
    options.flv_start_offsets = true;
    WebServerFixture server(options);
    const std::string url = FlvStartUrl(server.Url("/long.flv"), position);
    TempDir dir;
    const std::string path = dir.path() + "/0_" + std::to_string(position) + ".mav";
    RefPtr<CCatchItem> item(new CCatchItem(url.c_str(), path.c_str(), 0));
    item->SetSeekByUrl();
    ASSERT_EQ(item->StartFetch(), ITEM_CONTROL_RUNNING);
    ASSERT_TRUE(item->WaitSettled(60000));
    ASSERT_EQ(item->GetState(), ITEM_COMPLETE);
    FlvCatchItemSource inner(item.get());
    ASSERT_TRUE(inner.Open());
    const std::string stream = ReadAll(&inner);
    inner.Close();
    ASSERT_GT(stream.size(), 13u);
    const auto log = server.AccessLog(1);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("/long.flv?start=" + std::to_string(position)), std::string::npos);
    EXPECT_EQ(stream.substr(13), file.substr(static_cast<size_t>(position)));

    FlvSplicedSource spliced(splitter->codec_config(), &inner);
    ASSERT_TRUE(spliced.Open());
    const std::vector<std::string> frames = DecodeVideo(ReadAll(&spliced), -1);
    spliced.Close();
    const std::vector<std::string> reference = DecodeVideo(file, keyframe_time);
    ASSERT_EQ(reference.size(), 250u);  // 10 s at 25 fps from the 30 s keyframe
    EXPECT_EQ(frames, reference);

    // Without the configuration the same bytes do not decode to those frames.
    EXPECT_NE(DecodeVideo(stream, -1), reference);
}

}  // namespace
