// The resampling of an image reprojection: the value of a target pixel from
// the source samples around its source position, as gdalwarp computes it.
// Positions are source pixel positions counted from the upper-left corner
// (pixel centres at .5). A target pixel has a value only where its position
// lies inside the source and the source pixel under it holds data: unless
// every band of it is at the no-data value (as gdalwarp treats images whose
// bands share one no-data value). Samples at the no-data value never enter a
// computed value, and a computed value that would read as no data moves to
// the next value.
// - nearest: the sample of the pixel under the position;
// - bilinear: the 2 x 2 samples around it, weighted 1 - d and d;
// - cubic: the 4 x 4 samples around it with the cubic convolution kernel of
//   a = -0.5 (Keys, GDAL's "cubic"); next to the image's border, or next to a
//   sample without data, bilinear.
// Down-sampling by a scale s < 0.95 (target pixels per source pixel) along
// either axis widens the bilinear and cubic kernels by 1 / s along that axis
// (the kernel's taps cover 1 / s times as many source pixels, each weighted
// by the kernel at its distance times s), so that every source pixel under a
// target pixel counts. Samples outside the image or without data are left
// out and the weights of the others renormalised. Integer samples are rounded
// to the nearest value (halves up) and kept within their type's range.
// Plain C++, free of VTK types.
#ifndef ImageWarpResampling_h
#define ImageWarpResampling_h

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kartovex::filters
{
enum class WarpKernel
{
  Nearest = 0,
  Bilinear = 1,
  Cubic = 2
};

/** How far (in source pixels, before widening) the kernel reaches. */
inline int KernelRadius(WarpKernel kernel)
{
  return kernel == WarpKernel::Nearest ? 0 : (kernel == WarpKernel::Bilinear ? 1 : 2);
}

inline double KernelWeight(WarpKernel kernel, double distance)
{
  const double d = std::fabs(distance);
  if (kernel == WarpKernel::Bilinear)
  {
    return d < 1 ? 1 - d : 0;
  }
  // Cubic convolution, a = -0.5.
  if (d <= 1)
  {
    return (1.5 * d - 2.5) * d * d + 1;
  }
  if (d < 2)
  {
    return ((-0.5 * d + 2.5) * d - 4) * d + 2;
  }
  return 0;
}

/**
 * The samples of a source window: columns [Column0, Column0 + Columns) and
 * rows (from the top) [Row0, Row0 + Rows) of an image of Width x Height
 * pixels, each pixel Components samples of type T. Rows are stored from the
 * bottom up (VTK's order): the window's last row comes first.
 */
template <class T>
struct SourceWindow
{
  const T* Data = nullptr;
  int Width = 0, Height = 0;
  int Column0 = 0, Row0 = 0, Columns = 0, Rows = 0;
  int Components = 1;
  bool HasNoData = false;
  double NoData = 0;

  bool Inside(int column, int row) const
  {
    return column >= this->Column0 && column < this->Column0 + this->Columns && row >= this->Row0 &&
      row < this->Row0 + this->Rows;
  }
  const T* Pixel(int column, int row) const
  {
    const std::ptrdiff_t stored = this->Row0 + this->Rows - 1 - row;
    return this->Data +
      (stored * this->Columns + (column - this->Column0)) * static_cast<std::ptrdiff_t>(this->Components);
  }
  /** True when some band of the pixel holds data (all of them at no data: none). */
  bool HasData(int column, int row) const
  {
    if (!this->HasNoData)
    {
      return true;
    }
    const T* pixel = this->Pixel(column, row);
    for (int band = 0; band < this->Components; ++band)
    {
      if (!this->IsNoData(pixel[band]))
      {
        return true;
      }
    }
    return false;
  }
  bool IsNoData(T value) const
  {
    if (!this->HasNoData)
    {
      return false;
    }
    if (std::is_floating_point<T>::value)
    {
      return std::isnan(this->NoData) ? std::isnan(static_cast<double>(value))
                                      : static_cast<double>(value) == static_cast<double>(static_cast<T>(this->NoData));
    }
    return static_cast<double>(value) == this->NoData;
  }
};

/** A resampled value kept within the type's range (integers rounded, halves up). */
template <class T>
T StoreAs(double value)
{
  if (std::is_floating_point<T>::value)
  {
    return static_cast<T>(value);
  }
  const double rounded = std::floor(value + 0.5);
  const double low = static_cast<double>(std::numeric_limits<T>::lowest());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  if (!(rounded > low))
  {
    return std::numeric_limits<T>::lowest();
  }
  if (rounded >= high)
  {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(rounded);
}

/** The resampling of one target pixel, for every band of a source window. */
template <class T>
struct WarpSampler
{
  const SourceWindow<T>& Source;
  WarpKernel Kernel;
  double Scale[2]; // target pixels per source pixel, at most 1; both 1: no widening
  bool FourSamples;

  WarpSampler(const SourceWindow<T>& source, WarpKernel kernel, const double scale[2])
    : Source(source)
    , Kernel(kernel)
  {
    this->Scale[0] = std::min(1.0, scale[0]);
    this->Scale[1] = std::min(1.0, scale[1]);
    this->FourSamples = scale[0] >= 0.95 && scale[1] >= 0.95;
    if (this->FourSamples)
    {
      this->Scale[0] = this->Scale[1] = 1;
    }
    const int radius = KernelRadius(kernel);
    this->Reach[0] = static_cast<int>(std::ceil(radius / this->Scale[0] - 1e-9));
    this->Reach[1] = static_cast<int>(std::ceil(radius / this->Scale[1] - 1e-9));
  }

  int Reach[2]; // taps each side of the position, widened

  /** Writes the bands of position (u, v) that have a value into out; false when none has. */
  bool Sample(double u, double v, T* out) const
  {
    const SourceWindow<T>& s = this->Source;
    if (!(u >= 0 && v >= 0))
    {
      return false;
    }
    const double cu = u + 1e-10, cv = v + 1e-10;
    if (!(cu < s.Width && cv < s.Height))
    {
      return false;
    }
    const int column = static_cast<int>(cu), row = static_cast<int>(cv);
    if (!s.Inside(column, row))
    {
      return false;
    }
    if (!s.HasData(column, row))
    {
      return false;
    }
    const T* under = s.Pixel(column, row);
    bool any = false;
    for (int band = 0; band < s.Components; ++band)
    {
      double value = 0;
      if (this->Kernel == WarpKernel::Nearest)
      {
        out[band] = under[band];
        any = true;
        continue;
      }
      const bool done = this->FourSamples
        ? (this->Kernel == WarpKernel::Cubic ? this->Cubic(u, v, band, value)
                                             : this->Weighted(u, v, band, value))
        : this->Weighted(u, v, band, value);
      if (done)
      {
        out[band] = this->AvoidNoData(StoreAs<T>(value));
        any = true;
      }
    }
    return any;
  }

  // A computed value that lands on the no-data value moves to the next
  // value, so that it does not read as missing.
  T AvoidNoData(T value) const
  {
    const SourceWindow<T>& s = this->Source;
    if (!s.HasNoData || !s.IsNoData(value))
    {
      return value;
    }
    if (std::is_floating_point<T>::value)
    {
      return std::isnan(static_cast<double>(value))
        ? value
        : static_cast<T>(std::nextafter(value, value < std::numeric_limits<T>::max()
                                                 ? std::numeric_limits<T>::max()
                                                 : std::numeric_limits<T>::lowest()));
    }
    return value < std::numeric_limits<T>::max() ? static_cast<T>(value + 1) : static_cast<T>(value - 1);
  }

  // The kernel's taps around (u, v) (widened when down-sampling), over the
  // samples inside the window that hold data, renormalised.
  bool Weighted(double u, double v, int band, double& value) const
  {
    const SourceWindow<T>& s = this->Source;
    const double fu = u - 0.5, fv = v - 0.5;
    const int cu = static_cast<int>(std::floor(fu)), cv = static_cast<int>(std::floor(fv));
    const double du = fu - cu, dv = fv - cv;
    const int ru = this->Reach[0], rv = this->Reach[1];
    // The weights across, the same for every row of taps (worked out once
    // when they fit the buffer).
    constexpr int Buffered = 64;
    double across[Buffered];
    const bool buffered = 2 * ru <= Buffered;
    for (int i = -ru + 1; buffered && i <= ru; ++i)
    {
      across[i + ru - 1] = KernelWeight(this->Kernel, (i - du) * this->Scale[0]);
    }
    double sum = 0, weights = 0;
    for (int j = -rv + 1; j <= rv; ++j)
    {
      const int row = cv + j;
      if (row < 0 || row >= s.Height)
      {
        continue;
      }
      const double wv = KernelWeight(this->Kernel, (j - dv) * this->Scale[1]);
      if (wv == 0 || row < s.Row0 || row >= s.Row0 + s.Rows)
      {
        continue;
      }
      // Samples of this row by column: index (rowBase + column) * Components.
      const std::ptrdiff_t rowBase =
        static_cast<std::ptrdiff_t>(s.Row0 + s.Rows - 1 - row) * s.Columns - s.Column0;
      for (int i = -ru + 1; i <= ru; ++i)
      {
        const int column = cu + i;
        if (column < 0 || column >= s.Width || column < s.Column0 ||
          column >= s.Column0 + s.Columns)
        {
          continue;
        }
        const double wu =
          buffered ? across[i + ru - 1] : KernelWeight(this->Kernel, (i - du) * this->Scale[0]);
        if (wu == 0)
        {
          continue;
        }
        const T sample = s.Data[(rowBase + column) * s.Components + band];
        if (s.IsNoData(sample))
        {
          continue;
        }
        const double w = wu * wv;
        sum += w * static_cast<double>(sample);
        weights += w;
      }
    }
    if (weights < 1e-5)
    {
      return false;
    }
    value = weights == 1 ? sum : sum / weights;
    return true;
  }

  // Cubic convolution over the 4 x 4 samples; bilinear where they do not all
  // lie inside the image or do not all hold data.
  bool Cubic(double u, double v, int band, double& value) const
  {
    const SourceWindow<T>& s = this->Source;
    const double fu = u - 0.5, fv = v - 0.5;
    const int cu = static_cast<int>(std::floor(fu)), cv = static_cast<int>(std::floor(fv));
    if (cu - 1 < 0 || cu + 2 >= s.Width || cv - 1 < 0 || cv + 2 >= s.Height ||
      !s.Inside(cu - 1, cv - 1) || !s.Inside(cu + 2, cv + 2))
    {
      return this->Bilinear(u, v, band, value);
    }
    const double du = fu - cu, dv = fv - cv;
    double wu[4], wv[4];
    for (int k = 0; k < 4; ++k)
    {
      wu[k] = KernelWeight(WarpKernel::Cubic, k - 1 - du);
      wv[k] = KernelWeight(WarpKernel::Cubic, k - 1 - dv);
    }
    double sum = 0;
    for (int j = 0; j < 4; ++j)
    {
      double across = 0;
      const T* row = s.Pixel(cu - 1, cv - 1 + j) + band;
      for (int i = 0; i < 4; ++i)
      {
        const T sample = row[i * s.Components];
        if (s.IsNoData(sample))
        {
          return this->Bilinear(u, v, band, value);
        }
        across += wu[i] * static_cast<double>(sample);
      }
      sum += wv[j] * across;
    }
    value = sum;
    return true;
  }

  bool Bilinear(double u, double v, int band, double& value) const
  {
    const WarpSampler linear(this->Source, WarpKernel::Bilinear, this->Scale);
    return linear.Weighted(u, v, band, value);
  }
};
}

#endif
