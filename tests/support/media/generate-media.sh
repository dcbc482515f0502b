#!/bin/bash
# Makes the media the tests play, with the ffmpeg CLI from lavfi test sources, into OUT_DIR.
# Nothing it makes is committed. Names and contents are listed in OUT_DIR/manifest.txt.
#
# Usage: generate-media.sh OUT_DIR
#
# Runs again only when this script changed: OUT_DIR/.complete holds the hash of the script
# that made the folder. The folder appears whole or not at all (made beside it, then renamed).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 OUT_DIR" >&2
    exit 2
fi
out=$1
for tool in ffmpeg iconv sha256sum; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (see setup/debian-packages.txt)" >&2; exit 1; }
done
hash=$(sha256sum "$0" | cut -d' ' -f1)
if [ -f "$out/.complete" ] && [ "$(cat "$out/.complete")" = "$hash" ]; then
    exit 0
fi

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "$(dirname "$out")/.test-media.XXXXXX")
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
# 320x240 at 25 fps with a 440 Hz tone; keyframes exactly every $2 frames so segments and
# seek points fall on known times.
video_in() { echo -f lavfi -i "$1=size=${3:-320x240}:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=${4:-44100}"; }
h264_aac() { echo -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g "$1" -keyint_min "$1" -sc_threshold 0 -c:a aac -b:a 64k; }

hls_vod() {
    mkdir -p "$work/hls/vod"
    ff $(video_in testsrc2) -t 10 $(h264_aac 50) -f hls -hls_time 2 -hls_playlist_type vod \
        -hls_segment_filename "$work/hls/vod/seg%03d.ts" "$work/hls/vod/index.m3u8"
}

hls_master() {
    mkdir -p "$work/hls/master"
    ff $(video_in testsrc2) -t 6 \
        -filter_complex "[0:v]split=2[high][low0];[low0]scale=160:120[low]" \
        -map "[high]" -map "[low]" -map 1:a -map 1:a $(h264_aac 50) -b:v:0 400k -b:v:1 120k \
        -f hls -hls_time 2 -hls_playlist_type vod -master_pl_name master.m3u8 \
        -var_stream_map "v:0,a:0,name:high v:1,a:1,name:low" \
        -hls_segment_filename "$work/hls/master/%v/seg%03d.ts" "$work/hls/master/%v/index.m3u8"
}

# Two parts that differ in picture size, source and audio rate, joined by a discontinuity.
hls_discontinuity() {
    local dir=$work/hls/discontinuity
    mkdir -p "$dir/a" "$dir/b"
    ff $(video_in testsrc2 50 320x240 44100) -t 4 $(h264_aac 50) -f hls -hls_time 2 \
        -hls_playlist_type vod -hls_segment_filename "$dir/a/seg%03d.ts" "$dir/a/index.m3u8"
    ff $(video_in smptebars 50 240x180 48000) -t 4 $(h264_aac 50) -f hls -hls_time 2 \
        -hls_playlist_type vod -hls_segment_filename "$dir/b/seg%03d.ts" "$dir/b/index.m3u8"
    {
        printf '#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n'
        printf '#EXT-X-PLAYLIST-TYPE:VOD\n'
        grep -E '^(#EXTINF|seg)' "$dir/a/index.m3u8" | sed 's|^seg|a/seg|'
        printf '#EXT-X-DISCONTINUITY\n'
        grep -E '^(#EXTINF|seg)' "$dir/b/index.m3u8" | sed 's|^seg|b/seg|'
        printf '#EXT-X-ENDLIST\n'
    } >"$dir/index.m3u8"
}

# Three FLV files of 4 s each, each starting at time 0, as a portal serves a long video.
flv_segments() {
    mkdir -p "$work/flv"
    ff $(video_in testsrc2) -t 12 $(h264_aac 25) -f segment -segment_time 4 \
        -reset_timestamps 1 -segment_format flv \
        -segment_format_options flvflags=add_keyframe_index "$work/flv/seg%d.flv"
}

flv_long() {
    mkdir -p "$work/flv"
    ff $(video_in testsrc2) -t 40 $(h264_aac 50) -flvflags add_keyframe_index "$work/flv/long.flv"
}

mp4_faststart() {
    mkdir -p "$work/mp4"
    ff $(video_in testsrc2) -t 5 $(h264_aac 50) -movflags +faststart "$work/mp4/clip.mp4"
}

subtitles() {
    local dir=$work/subtitles
    mkdir -p "$dir"
    # Entry 2 ends before it starts (to be skipped); the texts hold markup to be removed.
    cat >"$dir/subrip-utf8.srt" <<'SRT'
1
00:00:01,000 --> 00:00:03,000
Grüße, café <i>crème</i>
你好，世界

2
00:00:05,000 --> 00:00:03,000
Ends before it starts

3
00:00:04,000 --> 00:00:06,500
{\an8}Third entry
SRT
    sed 's/^你好，世界$/second line/' "$dir/subrip-utf8.srt" >"$dir/subrip-latin1-source.srt"
    { printf '\xef\xbb\xbf'; cat "$dir/subrip-utf8.srt"; } >"$dir/subrip-utf8-bom.srt"
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$dir/subrip-utf8.srt"; } >"$dir/subrip-utf16le.srt"
    { printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE "$dir/subrip-utf8.srt"; } >"$dir/subrip-utf16be.srt"
    iconv -f UTF-8 -t GB18030 "$dir/subrip-utf8.srt" >"$dir/subrip-gb18030.srt"
    iconv -f UTF-8 -t LATIN1 "$dir/subrip-latin1-source.srt" >"$dir/subrip-latin1.srt"
    rm "$dir/subrip-latin1-source.srt"
    sed 's/$/\r/' "$dir/subrip-utf8.srt" >"$dir/subrip-crlf.srt"
    sed -E 's/([0-9]{2}),([0-9]{3})/\1.\2/g' "$dir/subrip-utf8.srt" >"$dir/subrip-dot.srt"

    cat >"$dir/subviewer.sub" <<'SUB'
[INFORMATION]
[TITLE]Vexa test
[AUTHOR]Vexa
[SOURCE]
[PRG]
[FILEPATH]
[DELAY]0
[CD TRACK]0
[COMMENT]
[END INFORMATION]
[SUBTITLE]
[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial
00:00:01.00,00:00:03.00
First line[br]second line

00:00:04.00,00:00:06.50
Third entry
SUB

    # Dialogue lines out of order; override blocks and a \N line break in the text.
    cat >"$dir/ssa-v4.ssa" <<'SSA'
[Script Info]
Title: Vexa test
ScriptType: v4.00
PlayResX: 320
PlayResY: 240

[V4 Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding
Style: Default,Arial,20,16777215,65535,65535,0,0,0,1,2,0,2,10,10,10,0,0

[Events]
Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: Marked=0,0:00:04.00,0:00:06.00,Default,,0000,0000,0000,,Second, {\i1}in{\i0} time
Dialogue: Marked=0,0:00:01.00,0:00:03.00,Default,,0000,0000,0000,,First\Nline
SSA

    cat >"$dir/ass-v4plus.ass" <<'ASS'
[Script Info]
Title: Vexa test
ScriptType: v4.00+
PlayResX: 320
PlayResY: 240

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:03.50,0:00:04.50,Default,,0,0,0,,Later line
Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\i1}Italic{\i0} word\Nnext line
ASS

    # Formats that are recognised but not played.
    printf '{25}{75}First line|second line\n{100}{162}Third entry\n{175}{200}Fourth\n' >"$dir/microdvd.sub"
    cat >"$dir/sami.smi" <<'SAMI'
<SAMI>
<BODY>
<SYNC Start=1000><P Class=ENCC>First line
<SYNC Start=3000><P Class=ENCC>&nbsp;
</BODY>
</SAMI>
SAMI
}

# The clip with its subtitles inside (needs the MP4 and the subtitle files). The SubRip stream
# leaves out the entry that ends before it starts, which a muxer cannot store.
embedded_subtitles() {
    ff -i "$work/mp4/clip.mp4" -i "$work/subtitles/ass-v4plus.ass" -map 0 -map 1 -c:v copy \
        -c:a copy -c:s ass "$work/mp4/embedded-ass.mkv"
    printf '1\n00:00:01,000 --> 00:00:03,000\nFirst <i>line</i>\n\n2\n00:00:04,000 --> 00:00:04,500\nSecond line\n' \
        >"$work/embedded.srt"
    ff -i "$work/mp4/clip.mp4" -i "$work/embedded.srt" -map 0 -map 1 -c:v copy \
        -c:a copy -c:s subrip "$work/mp4/embedded-subrip.mkv"
    rm "$work/embedded.srt"
}

# Two at a time: the machine has two cores.
run_pair() {
    "$1" & local first=$!
    "$2" & local second=$!
    wait "$first"
    wait "$second"
}
run_pair flv_long hls_vod
run_pair hls_master hls_discontinuity
run_pair flv_segments mp4_faststart
subtitles
embedded_subtitles

cat >"$work/manifest.txt" <<'MANIFEST'
# Test media (320x240 unless said otherwise, 25 fps, H.264 + AAC 44.1 kHz, keyframes at the
# stated spacing). Made by tests/support/media/generate-media.sh.
hls/vod/index.m3u8             VOD playlist, relative segment paths, 5 MPEG-TS segments of 2 s (10 s)
hls/vod/seg000.ts ... seg004.ts
hls/master/master.m3u8         master playlist with two variants: high/index.m3u8 (320x240, 400k), low/index.m3u8 (160x120, 120k); 3 segments of 2 s each
hls/discontinuity/index.m3u8   a/seg000-001.ts (testsrc2 320x240, 44.1 kHz), #EXT-X-DISCONTINUITY, b/seg000-001.ts (smptebars 240x180, 48 kHz); 2 s segments, 8 s
flv/seg0.flv seg1.flv seg2.flv three FLV files of 4 s, each from time 0, keyframe every 1 s, keyframe index in onMetaData
flv/long.flv                   40 s FLV, keyframe every 2 s, keyframe index in onMetaData (media times start at 0.023 s, the AAC priming)
mp4/clip.mp4                   5 s MP4, moov before mdat (+faststart), keyframe every 2 s
mp4/embedded-ass.mkv           clip.mp4 plus subtitles/ass-v4plus.ass as an ASS stream
mp4/embedded-subrip.mkv        clip.mp4 plus a SubRip stream: 1 s-3 s "First <i>line</i>", 4 s-4.5 s "Second line"
subtitles/subrip-utf8.srt      SubRip, comma: 1 s-3 s "Grüße, café <i>crème</i>\n你好，世界"; 5 s-3 s (ends before it starts); 4 s-6.5 s "{\an8}Third entry"
subtitles/subrip-utf8-bom.srt  the same with a UTF-8 byte-order mark
subtitles/subrip-utf16le.srt   the same in UTF-16LE with its byte-order mark
subtitles/subrip-utf16be.srt   the same in UTF-16BE with its byte-order mark
subtitles/subrip-gb18030.srt   the same in GB18030, no byte-order mark
subtitles/subrip-latin1.srt    the same in Latin-1, the second line of entry 1 reading "second line"
subtitles/subrip-crlf.srt      subrip-utf8.srt with CRLF line ends
subtitles/subrip-dot.srt       subrip-utf8.srt with dots: 00:00:01.000 --> 00:00:03.000
subtitles/subviewer.sub        SubViewer: 00:00:01.00,00:00:03.00 "First line[br]second line"; 00:00:04.00,00:00:06.50 "Third entry"
subtitles/ssa-v4.ssa           SSA v4.00, dialogue out of order: 4 s-6 s "Second, {\i1}in{\i0} time" listed before 1 s-3 s "First\Nline"
subtitles/ass-v4plus.ass       ASS v4.00+, out of order: 3.5 s-4.5 s "Later line" before 1 s-3 s "{\i1}Italic{\i0} word\Nnext line"
subtitles/microdvd.sub         MicroDVD, three entries (recognised, not played)
subtitles/sami.smi             SAMI (recognised, not played)
MANIFEST

echo "$hash" >"$work/.complete"
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
