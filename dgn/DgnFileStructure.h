// Byte-level checks on DGN design files made before and after GDAL's DGN
// library works on them: whether a seed file starts with a complete TCB and
// holds only elements dgnlib can parse and copy (it trusts both blindly), and
// whether the place where dgnlib stopped reading is a sound end of the file.
// Plain C++, free of VTK types.
#ifndef DgnFileStructure_h
#define DgnFileStructure_h

#include <cstdint>
#include <cstdio>
#include <string>

namespace kartovex::dgn
{
/** Bytes of an element header: level byte, type byte, 16-bit word count. */
constexpr std::int64_t ElementHeaderBytes = 4;

/** The shortest TCB that holds the units and origin dgnlib reads from it. */
constexpr std::int64_t MinimumTCBBytes = 1264;

enum class SeedStatus
{
  Ok,
  Empty,        // shorter than an element header
  NotTCB,       // the first element is of another type (or the end word)
  TCBTruncated, // the TCB runs past the end of the file
  TCBTooShort,  // the TCB is complete but too short to hold the units
  BadElement    // an element after the TCB is too short for its type, or of a kind dgnlib cannot copy
};

/** Where CheckSeedFile found a bad element: its number (the TCB is 0) and offset. */
struct SeedElement
{
  std::int64_t Number = 0;
  std::int64_t Offset = 0;
};

/**
 * Looks at a seed file opened for reading: its first element must be a
 * complete TCB, and every complete element after it, up to the end word or
 * the end of the file, must hold the fixed part and the counted data its type
 * has, and be of a kind dgnlib copies soundly (it parses them all when it
 * makes a file from the seed, and copies the first three). A bad element is
 * described in *where when given.
 */
SeedStatus CheckSeedFile(std::FILE* file, SeedElement* where = nullptr);

/**
 * True when offset is a sound end of a design file of fileSize bytes: the
 * file ends there, or the 0xFFFF end word starts there (bytes after the end
 * word do not matter).
 */
bool IsSoundEnd(std::FILE* file, std::int64_t offset, std::int64_t fileSize);

/**
 * Why a design file of fileSize bytes cannot be read on at offset, where
 * GDAL's DGN library stopped before its end (dimension 2 or 3): the end
 * inside an element header, an element cut short, an element too short for
 * its type, or else that dgnlib could not decode it.
 */
std::string DescribeDamage(std::FILE* file, std::int64_t offset, std::int64_t fileSize, int dimension);

/** Size in bytes of an open file, or -1. */
std::int64_t FileSize(std::FILE* file);

/** What the checks of a seed file and of a target file found. */
enum class FileCheck
{
  Ok,
  CannotOpen, // missing, not a regular file, unreadable; a target that may not be written
  NotSeedFile // the seed's bytes are no design file dgnlib can make a file from
};

/** A seed file, open for reading, and which file it is on its device. */
struct SeedFile
{
  std::FILE* File = nullptr; // closed by the caller
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

/**
 * Opens the seed file and checks it before dgnlib sees it: it must exist, be
 * a regular file that can be read (a FIFO is refused without waiting on it)
 * and pass CheckSeedFile. On failure no file stays open and message says
 * why, in full ("Seed file <name> not found ", "Seed file <name> is not a
 * DGN seed file: ...").
 */
FileCheck OpenSeedFile(const std::string& seedName, SeedFile& seed, std::string& message);

/**
 * Whether a design file may be made at fileName from the seed: a name is
 * given, and a file already there is a regular file and not the seed itself
 * (under its name or another). On failure message says why, in full
 * ("Could not create DGN file <name>: it is the seed file").
 */
FileCheck CheckTargetFile(const std::string& fileName, const SeedFile& seed, std::string& message);
}

#endif
