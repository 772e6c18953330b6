/*
 * Stateless conversions, each a table lookup or a closed formula. The filter length exists in both
 * forms: exact table values for whole shifts, and a logarithmic fit for real-valued ones with 4
 * poles.
 */
#include "shared/convconst.h"

#include "shared/numlib.h"

namespace qor {
namespace {

// Row is the shift, column is poles - 1. From row to row the values roughly double.
constexpr double kSteps[17][5] = {
    {1, 1, 1, 1, 1},
    {8.75664018, 13.72295755, 17.37173781, 20.3878236, 23.01559338},
    {21.74418277, 33.83938971, 42.73609545, 50.09900279, 56.5186269},
    {47.09615109, 73.18281398, 92.3853215, 108.28162825, 122.14337218},
    {97.55325605, 151.53838699, 191.28399554, 224.18834788, 252.88215751},
    {198.3575685, 308.10336456, 388.90510497, 455.79968748, 514.13464355},
    {399.91425188, 621.16437416, 784.06421045, 918.9270663, 1036.53347249},
    {803.00236937, 1247.25288016, 1574.34201644, 1845.13549236, 2081.27953713},
    {1609.16613901, 2499.41335432, 3154.87771808, 3697.52950942, 4170.74621528},
    {3221.48750069, 5003.72613671, 6315.93923478, 7402.30620593, 8349.66697295},
    {6446.12712926, 10012.34749878, 12638.05730898, 14811.8537839, 16707.5021414},
    {12895.40487229, 20029.58840334, 25282.29097067, 29630.94667636, 33423.16957219},
    {25793.95961911, 40064.06905172, 50570.757795, 59269.13086318, 66854.49836446},
    {51591.06828928, 80133.03000155, 101147.68912723, 118545.49900613, 133717.16646729},
    {103185.28839545, 160270.95510986, 202301.54729287, 237098.22433702, 267442.48565129},
    {206373.72529029, 320546.80443102, 404609.28016924, 474203.71217077, 534893.19815476},
    {412750.53067337, 641098.51712798, 809224.7613817, 948414.52431326, 1069794.62735136},
};

constexpr double kShiftOffset = 3.85514;
constexpr double kDacPerVolt = 2129.818507218709;
constexpr double kDacZeroVolts = 15.480961923847694;

}  // namespace

double qor_shftpoles2steps(std::int32_t shift, std::int32_t poles) {
  // This test comes first, so bad poles give 0 even with a shift above 16.
  if (shift < 0 || poles <= 0 || poles > 5) return 0;
  if (shift > 16) return 1e9;
  return kSteps[shift][poles - 1];
}

double qor_shft2steps(std::int32_t shift) { return qor_shftpoles2steps(shift, 4); }

// The fit is close for long filters and poor at the bottom: 948414.5 steps give about 16.00, but 1
// step gives about -0.61 where the table has shift 0.
double qor_steps2shft(double steps) { return log2(steps + 8.5) - kShiftOffset; }

double qor_steps2shftinv(double x) { return pow(2, x + kShiftOffset) - 8.5; }

// Signed around 8300 Hz: 9300 Hz gives 299.4, and lower frequencies give negative values.
double tmc_ruvo_rotor_freq_to_uVpV(double f) { return (f - 8300) * TM_RUVO_UVPV_PER_Hz; }

// 0 V gives about 32971.6 counts. The result is neither rounded nor limited to a converter range.
double tmc_dao_V_to_DAC(double v) { return (v + kDacZeroVolts) * kDacPerVolt; }

double tmc_dao_DAC_to_V(double counts) { return counts / kDacPerVolt - kDacZeroVolts; }

// The factor 1e-6 turns volts per volt into microvolts per volt: a 350 ohm bridge with a 100000
// ohm shunt gives about 873.5.
double tmc_shunt_value(double bridge, double shunt) { return bridge / ((2 * bridge + 4 * shunt) * 1e-6); }

}  // namespace qor
