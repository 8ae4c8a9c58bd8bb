#pragma once
// What the engine hands its stages: the piece being processed and one band's turn in one control slice.

#include "engine/core/EngineRecords.h"

// The most samples the engine processes in one go; longer blocks are split into pieces of this size.
constexpr int enginePieceSize = 512;

// The bands are controlled in slices of this many samples (the last slice of a piece may be shorter).
constexpr int engineSliceSize = 16;

// What one piece knows beside its samples; built by the engine for each piece and handed to every stage.
struct PieceContext
{
    float* channels[2] {};              // left, right (the same samples with one channel)
    int numChannels = 2;
    int numSamples = 0;
    const float* sidechain[2] {};       // both null when no sidechain is delivered
    bool hasSidechain = false;
    double ppq = 0.0, bpm = 120.0;
    int auditionBand = -1;              // the auditioned band, -1 for none
    float pitch = 0.0f;                 // the tracker's current pitch (Hz)
    float pitchConfidence = 0.0f;       // the tracker's current confidence, 0 to 1
    bool followAllowed = false;
    double motionLength = 4.0, stepLength = 0.25, stepDuration = 0.125;
    int motionStep = 0;                 // step of the current slice
    double motionAnchorPosition = 0.0;  // a position of this piece and where it lies in the pattern
    double motionAnchorWrapped = 0.0;
    float motionCoef = 1.0f;            // smoothing coefficient of the steps in the current slice
    int delayUnitOfBand[engineNumBands] {};
    int reverbUnitOfBand[engineNumBands] {};
    bool harmonicActive[engineNumBands] {};
};

// One band's turn in one control slice, handed from the band control to the stages after it.
struct BandSlice
{
    int band = 0;
    int start = 0, length = 0;          // slice start in the piece and its length (1 to 16)
    float liveFreq = 1000.0f;           // Hz, after note following and smoothing
    float liveG = 0.0f;                 // prewarped filter coefficient of liveFreq
    float liveGainDb = 0.0f;
    float previousMotionFactor = 1.0f;  // the band's motion factor before this slice
    int effectiveType = 0, effectivePlace = 0;
    bool filtered = false;              // the band filter runs in this slice
};
