// Definitions of the viewer's global state and constant tables.
#include "state/viewer_state.h"

#include <cstring>

uint16_t Probe[4];
uint32_t VScale[4];
int16_t GndPosi[4];
uint16_t Coupling[4];
uint16_t Bandwidth[4];
uint16_t Invert[4];

char TimeScale[10];
char MainPosi[10];
uint16_t TrigPoint;
char TrigLevel[10];
uint16_t TrigCH;
int16_t TrigPosi;

uint16_t DispType;
uint16_t MagType;
uint16_t VerMag;
uint16_t TimMag;
uint16_t MagMode;
int16_t MagTop;
int16_t MagEnd;
uint16_t DispWave[4];
uint16_t TdsDispCH[4];
uint16_t DispSwChDat;
uint16_t DispSwMainPosi;
uint16_t DispSwTrig;
uint16_t Speed;

int16_t Curve[4][2502];
uint16_t CurvePoints[4];
uint16_t RxLost;
uint16_t RxLostCount;
char RxBuf[kRxBufSize];
char Msg0s[82];
char Msg1s[82];
char Msg2s[82];
char Msg3s[16];

uint16_t ComBaseAdr;
const TickCounter Count55mS{};
const uint16_t ComSpeed[9] = {0, 384, 192, 96, 48, 24, 12, 6, 3};
const char SpeedStr[9][7] = {"  110", "  300", "  600", " 1200", " 2400",
                             " 4800", " 9600", "19200", "38400"};

const char ProbeAttenuation[5][5] = {"  1", " 10", "100", " 1K", " - "};
const char CouplingType[4][5] = {" DC", " AC", "GND", " - "};
const char Switch[3][5] = {"OFF", " ON", " - "};
const char TrigSource[8][5] = {"CH1", "CH2", "CH3", "CH4", "EXT", "EX5", "AC ", " - "};
const char DispMagR[4][6] = {"x1  ", "x2.5", "x5  ", "x10 "};

const sposi Sp[3] = {
    {250, 250, 125, 5, 5, 25},
    {500, 250, 125, 10, 5, 25},
    {500, 500, 250, 10, 10, 50},
};
const int16_t Xd[3][9] = {
    {25, 50, 75, 100, 125, 150, 175, 200, 225},
    {50, 100, 150, 200, 250, 300, 350, 400, 450},
    {50, 100, 150, 200, 250, 300, 350, 400, 450},
};
const int16_t Yd[3][9] = {
    {25, 50, 75, 100, 125, 150, 175, 200, 225},
    {25, 50, 75, 100, 125, 150, 175, 200, 225},
    {50, 100, 150, 200, 250, 300, 350, 400, 450},
};
const uint16_t Xds[9] = {25, 50, 75, 100, 125, 150, 175, 200, 225};
const uint16_t Yds[7] = {25, 50, 75, 100, 125, 150, 175};
const uint16_t subXs = 250, subYs = 200, subXi = 5, subYi = 5, subMgd = 10;
const int16_t sBaseX = 12, sBaseY = 8;
const uint16_t subBX = 12, subBY = 268;
const uint16_t MagDispType = 1;
const uint16_t Mgd[3] = {10, 5, 5};
const uint16_t Mag1Dot2[4] = {10, 4, 2, 1};
int16_t Ttl0Xd;
int16_t TtlXd[4];
int16_t TtlYd[4];

const uint16_t BackColor = 1, PlaneColor = 4, ScaleColor1 = 8, ScaleColor2 = 7;
const uint16_t ChColor[4] = {14, 11, 13, 10};
const uint16_t TrigColor[8] = {14, 11, 13, 10, 15, 15, 15, 15};
const uint16_t TtlColor = 7, ValColor = 15, TrgColor = 15, ErrColor = 12;
const uint16_t Msg0Color = 6, Msg1Color = 2, Msg2Color = 7;
uint16_t ColorMode = 1;  // colour scheme 1 from load on

void reset_viewer_state() {
  std::memset(Probe, 0, sizeof Probe);
  std::memset(VScale, 0, sizeof VScale);
  std::memset(GndPosi, 0, sizeof GndPosi);
  std::memset(Coupling, 0, sizeof Coupling);
  std::memset(Bandwidth, 0, sizeof Bandwidth);
  std::memset(Invert, 0, sizeof Invert);
  std::memset(TimeScale, 0, sizeof TimeScale);
  std::memset(MainPosi, 0, sizeof MainPosi);
  std::memset(TrigLevel, 0, sizeof TrigLevel);
  TrigPoint = 0;
  TrigCH = 0;
  TrigPosi = 0;
  DispType = MagType = VerMag = TimMag = MagMode = 0;
  MagTop = MagEnd = 0;
  std::memset(DispWave, 0, sizeof DispWave);
  std::memset(TdsDispCH, 0, sizeof TdsDispCH);
  DispSwChDat = DispSwMainPosi = DispSwTrig = 0;
  Speed = 0;
  std::memset(Curve, 0, sizeof Curve);
  std::memset(CurvePoints, 0, sizeof CurvePoints);
  RxLost = 0;
  RxLostCount = 0;
  std::memset(RxBuf, 0, sizeof RxBuf);
  std::memset(Msg0s, 0, sizeof Msg0s);
  std::memset(Msg1s, 0, sizeof Msg1s);
  std::memset(Msg2s, 0, sizeof Msg2s);
  std::memset(Msg3s, 0, sizeof Msg3s);
  ComBaseAdr = 0;
  Ttl0Xd = 0;
  std::memset(TtlXd, 0, sizeof TtlXd);
  std::memset(TtlYd, 0, sizeof TtlYd);
  ColorMode = 1;
}

void clr_wave_buf(uint16_t ch) {
  if (ch > 3) return;
  for (int i = 0; i < kRecordPoints; ++i) Curve[ch][i] = 0;
  CurvePoints[ch] = 0;
}
