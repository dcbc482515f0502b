// An FLV segment's first bytes as the splitter reads them: header, tags, AMF0 metadata and
// the keyframe index; then every lookup, and the input read as a start-offset stream spliced
// behind the configuration the splitter kept.
#include <cstdint>
#include <string>

#include "engine/base/ref_count.h"
#include "engine/flv/flv_splitter.h"
#include "engine/flv/flv_start_stream.h"
#include "tests/engine/flv/memory_flv_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vexa::test::MemoryFlvSource source(bytes);
    source.gone = true;  // the end of the input is the end of the segment
    RefPtr<flvsplitter> splitter(new flvsplitter(&source, 0));
    splitter->ReadHeader();
    splitter->ReadIndex();
    int64_t position = 0;
    for (float t : {-1.0f, 0.0f, 1500.0f, 2000.0f, 1e9f}) {
        splitter->Lookup(t, &position);
    }
    splitter->GetDuration();
    splitter->GetFileSize();

    vexa::test::MemoryFlvSource stream(bytes);
    stream.gone = true;
    FlvSplicedSource spliced(splitter->codec_config(), &stream);
    if (spliced.Open()) {
        uint8_t buffer[4096];
        while (spliced.Read(buffer, sizeof buffer) > 0) {
        }
        spliced.Seek(3);
        spliced.Read(buffer, sizeof buffer);
        spliced.Close();
    }
    return 0;
}
