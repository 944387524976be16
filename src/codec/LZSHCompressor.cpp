/*
 * Routes a run to an encoder or decoder that is created on first use and kept, then copies that
 * worker's byte counts so the caller can read them afterwards.
 */
#include "codec/LZSHCompressor.h"

#include "codec/LZSHDecoder.h"
#include "codec/LZSHEncoder.h"

TLZSHCompressor::TLZSHCompressor() = default;

// Defined here, where both worker classes are complete; the header just forward-declares them, and
// unique_ptr cannot delete an incomplete type.
TLZSHCompressor::~TLZSHCompressor() = default;

LZSHStatus TLZSHCompressor::Run(int mode, LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    switch (mode) {
        case 0:
            return Encode(sink, source, job);
        case 1:
            return Decode(sink, source, job);
        default:
            // Leaves the byte counts of the previous run in place.
            return LZSHStatus::InvalidMode;
    }
}

LZSHStatus TLZSHCompressor::Encode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    if (!encoder_) {
        encoder_ = std::make_unique<LZSHEncoder>();
    }
    const LZSHStatus status = encoder_->Encode(sink, source, job, SearchLimit, SearchThreads);
    bytesRead_ = encoder_->BytesRead();
    bytesWritten_ = encoder_->BytesWritten();
    return status;
}

LZSHStatus TLZSHCompressor::Decode(LZSHWriter& sink, LZSHReader& source, const LZSHJob& job) {
    if (!decoder_) {
        decoder_ = std::make_unique<LZSHDecoder>();
    }
    const LZSHStatus status = decoder_->Decode(sink, source, job);
    // Copied whatever the status, so a failed decode still reports its partial output.
    bytesRead_ = decoder_->BytesRead();
    bytesWritten_ = decoder_->BytesWritten();
    return status;
}
