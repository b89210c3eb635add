/*
 * Opens a media file with libavformat, records the container facts and the parameters of the best
 * video and audio streams, then reads every packet to find each stream's end time and packet
 * count. With a counter reader it also decodes the video stream, reads a counter from each decoded
 * frame's first plane and records the frame's time. It drains the decoder at the end. A failure to
 * open or probe returns early with opened false. A missing decoder only sets error, and the packet
 * scan still runs.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <memory>

#include "AvHandles.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace e2e {

namespace {

using av::CodecPtr;
using av::FramePtr;
using av::InputPtr;
using av::PacketPtr;

std::string errorText(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof(text));
    return text;
}

// An absent key gives an empty string.
std::string tag(AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(dict, key, nullptr, 0);
    return entry != nullptr ? entry->value : "";
}

void describe(const AVStream* stream, StreamFacts* facts) {
    const AVCodecParameters* par = stream->codecpar;
    facts->present = true;
    facts->codecId = par->codec_id;
    facts->profile = par->profile;
    facts->width = par->width;
    facts->height = par->height;
    // The frame rate as a double: 30000/1001 gives about 29.97.
    facts->frameRate = av_q2d(stream->r_frame_rate);
    facts->sampleRate = par->sample_rate;
    facts->channels = par->ch_layout.nb_channels;
}

// Gives the length of one frame for a packet that states none. For video this is the inverse frame
// rate. For audio it is frame_size samples, or 1024 when unknown, over the sample rate: 1024/48000
// is about 0.0213 s. It is 0 when the rate is unknown.
double nominalFrameSeconds(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const double rate = av_q2d(stream->r_frame_rate);
        return rate > 0 ? 1.0 / rate : 0.0;
    }
    const int samples = par->frame_size > 0 ? par->frame_size : 1024;
    return par->sample_rate > 0 ? double(samples) / par->sample_rate : 0.0;
}

void readCountersFrom(AVCodecContext* codec, AVFrame* frame, AVRational timeBase,
                      CounterReader readCounter, MediaFacts* facts) {
    // Takes every frame the decoder has ready. Any non-zero answer (more input needed, or end of
    // stream) ends the loop, and unref lets the frame be reused.
    while (avcodec_receive_frame(codec, frame) == 0) {
        facts->counters.push_back(
            readCounter(frame->data[0], frame->linesize[0], frame->width, frame->height));
        // Frames without a timestamp get -1, so counters and counterTimes stay the same length.
        facts->counterTimes.push_back(frame->best_effort_timestamp == AV_NOPTS_VALUE
                                          ? -1.0
                                          : frame->best_effort_timestamp * av_q2d(timeBase));
        av_frame_unref(frame);
    }
}

}  // namespace

bool isH264Baseline(int profile) {
    // Masks out the constrained flag, so constrained baseline (578) compares equal to baseline
    // (66).
    return (profile & ~FF_PROFILE_H264_CONSTRAINED) == FF_PROFILE_H264_BASELINE;
}

MediaFacts probeMedia(const std::string& path, CounterReader readCounters) {
    MediaFacts facts;
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (err < 0) {
        facts.error = "open: " + errorText(err);
        return facts;
    }
    InputPtr input(raw);
    err = avformat_find_stream_info(input.get(), nullptr);
    if (err < 0) {
        facts.error = "stream info: " + errorText(err);
        return facts;
    }
    facts.opened = true;
    facts.formatName = input->iformat->name;
    // The container duration is in AV_TIME_BASE units: 12500000 gives 12.5 s, and unknown gives 0.
    facts.durationSeconds =
        input->duration != AV_NOPTS_VALUE ? input->duration / double(AV_TIME_BASE) : 0.0;
    facts.title = tag(input->metadata, "title");
    facts.comment = tag(input->metadata, "comment");

    // The index is negative when there is no stream of that type; its StreamFacts then keeps
    // present false.
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex >= 0) {
        describe(input->streams[videoIndex], &facts.video);
    }
    if (audioIndex >= 0) {
        describe(input->streams[audioIndex], &facts.audio);
    }

    CodecPtr decoder;
    if (readCounters && videoIndex >= 0) {
        decoder = av::openDecoder(input->streams[videoIndex]);
        // The scan goes on without counters, so a caller checks error even when opened is true.
        if (!decoder)
            facts.error = "cannot open the video decoder";
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        // Packets of other streams are neither counted nor decoded.
        StreamFacts* target = packet->stream_index == videoIndex   ? &facts.video
                              : packet->stream_index == audioIndex ? &facts.audio
                                                                   : nullptr;
        if (target != nullptr && packet->pts != AV_NOPTS_VALUE) {
            // FLV packets carry no duration: count one nominal frame for them.
            const double length = packet->duration > 0
                                      ? packet->duration * av_q2d(stream->time_base)
                                      : nominalFrameSeconds(stream);
            // Example: pts 900 in time base 1/90000 with no duration at 30 fps gives 0.01 +
            // 0.0333, about 0.0433 s. The largest end over all packets is kept.
            const double end = packet->pts * av_q2d(stream->time_base) + length;
            target->endSeconds = std::max(target->endSeconds, end);
            ++target->packets;
        }
        // Frames are drained after each accepted packet, so the decoder can take the next one.
        if (decoder && packet->stream_index == videoIndex &&
            avcodec_send_packet(decoder.get(), packet.get()) == 0) {
            readCountersFrom(decoder.get(), frame.get(), stream->time_base, readCounters, &facts);
        }
        // Clears the packet so av_read_frame can fill it again.
        av_packet_unref(packet.get());
    }
    if (decoder) {
        // A null packet puts the decoder into flush mode, so frames it held back for reordering
        // are still read.
        avcodec_send_packet(decoder.get(), nullptr);
        readCountersFrom(decoder.get(), frame.get(), input->streams[videoIndex]->time_base,
                         readCounters, &facts);
    }
    return facts;
}

}  // namespace e2e
