// Global state of the viewer: the mirror of the instrument's settings, the view state, the
// buffers, the serial link's variables, the label tables and the display's geometry and
// colours. Every part of the system reads and writes these by name.
#pragma once

#include <cstdint>

#include "base/instrument_facts.h"
#include "pc/pc.h"

// ---- Instrument settings mirror, per channel (index 0 to 3 = CH1 to CH4) ----
extern uint16_t Probe[4];      // probe factor 1, 10, 100, 1000; 0 = not read
extern uint32_t VScale[4];     // volts/div in units of 10 uV; 0 = not read
extern int16_t GndPosi[4];     // ground level in sample levels above the centre line
extern uint16_t Coupling[4];   // 0 DC, 1 AC, 2 GND, 3 not read
extern uint16_t Bandwidth[4];  // 0 off, 1 on, 2 not read
extern uint16_t Invert[4];     // 0 off, 1 on, 2 not read

// ---- Time base and trigger ----
extern char TimeScale[10];     // seconds per division, as the instrument wrote it
extern char MainPosi[10];      // horizontal position, reply text with its CR
extern uint16_t TrigPoint;     // trigger sample index; above 2500 = outside the record
extern char TrigLevel[10];     // trigger level in volts, reply text with its CR
extern uint16_t TrigCH;        // 0-3 CH1-CH4, 4 EXT, 5 EXT5, 6 LINE, 7 not read
extern int16_t TrigPosi;       // trigger level in sample levels, worked out by the marker

// ---- View state ----
extern uint16_t DispType;      // layout 0, 1, 2
extern uint16_t MagType;       // 0 normal view, 1 magnify view
extern uint16_t VerMag;        // pixels per sample level
extern uint16_t TimMag;        // samples per pixel column
extern uint16_t MagMode;       // magnification step 0 to 3
extern int16_t MagTop;         // first sample of the magnify window
extern int16_t MagEnd;         // one past the last sample of the magnify window
extern uint16_t DispWave[4];   // 1 = the viewer shows the channel
extern uint16_t TdsDispCH[4];  // nonzero = the instrument displays the channel
extern uint16_t DispSwChDat;   // 1 = channel settings table shown
extern uint16_t DispSwMainPosi;  // 1 = trigger position readout shown
extern uint16_t DispSwTrig;    // 1 = trigger level readout and marker shown
extern uint16_t Speed;         // speed index tried by the link negotiation

// ---- Buffers ----
constexpr int kRecordPoints = base::kRecordLength;
using base::kBlockBytes;
constexpr int kRxBufSize = 2516;
extern int16_t Curve[4][2502];
// Samples of Curve[ch] that came from the instrument in its last read: kRecordPoints for a
// whole block, fewer when a key ended the transfer (the rest are the cleared 0), 0 when the
// channel has not been read. The screen does not use it; the saved records do.
extern uint16_t CurvePoints[4];
// 1 from the moment a receiver found the device at the other end gone (the reply or block
// it waited for ended there, and nothing of the loss was taken as data) until a reply or a
// block comes in whole again.
extern uint16_t RxLost;
// Receptions that the loss of the device ended, since the start (wraps): a read during which
// it grew lost something to the line.
extern uint16_t RxLostCount;
extern char RxBuf[kRxBufSize];
extern char Msg0s[82];
extern char Msg1s[82];
extern char Msg2s[82];
extern char Msg3s[16];
// Clears channel ch's record to 0 and its CurvePoints (the start-up and every waveform read
// begin with it).
void clr_wave_buf(uint16_t ch);

// ---- Serial link ----
extern uint16_t ComBaseAdr;
extern const TickCounter Count55mS;   // *Count55mS reads the tick count
extern const uint16_t ComSpeed[9];
extern const char SpeedStr[9][7];

// ---- Label tables ----
extern const char ProbeAttenuation[5][5];
extern const char CouplingType[4][5];
extern const char Switch[3][5];
extern const char TrigSource[8][5];
extern const char DispMagR[4][6];

// ---- Display geometry ----
struct sposi {
  int16_t xs;  // main window width (10 divisions)
  int16_t ys;  // main window height (10 divisions)
  int16_t yc;  // centre line offset from the window top
  int16_t xi;  // horizontal tick and dot spacing
  int16_t yi;  // vertical tick and dot spacing
  int16_t ya;  // inner frame inset (one division)
};
extern const sposi Sp[3];
extern const int16_t Xd[3][9];
extern const int16_t Yd[3][9];
extern const uint16_t Xds[9];
extern const uint16_t Yds[7];
extern const uint16_t subXs, subYs, subXi, subYi, subMgd;
extern const int16_t sBaseX, sBaseY;
extern const uint16_t subBX, subBY;
extern const uint16_t MagDispType;
extern const uint16_t Mgd[3];
extern const uint16_t Mag1Dot2[4];
extern int16_t Ttl0Xd;
extern int16_t TtlXd[4];
extern int16_t TtlYd[4];

// ---- Colours (palette indexes) ----
extern const uint16_t BackColor, PlaneColor, ScaleColor1, ScaleColor2;
extern const uint16_t ChColor[4];
extern const uint16_t TrigColor[8];
extern const uint16_t TtlColor, ValColor, TrgColor, ErrColor;
extern const uint16_t Msg0Color, Msg1Color, Msg2Color;
extern uint16_t ColorMode;

// Sets every variable above back to its load-time value (all zero, texts empty), so that
// tests can start each case from a freshly loaded program.
void reset_viewer_state();
