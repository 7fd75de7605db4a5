// The names of the files quillmesh-render writes.
#pragma once

#include <cstddef>
#include <string>

// The -o PREFIX as the files are named from it: a PREFIX ending in '/' is a folder, in which the
// files are named as by default.
std::string OutputPrefix(const std::string& prefix);

// The -o PREFIX with a separator added where it names a folder that exists, which the files
// then go into rather than beside ("-o shots" writes shots/quillmesh-a.png).
std::string FolderAsFolder(const std::string& prefix);

// With several pictures, each gets its place in the list (from 1, padded to the width of count)
// after the prefix: "out/q-07" for the seventh of twelve; one picture keeps the prefix as it is.
std::string PicturePrefix(const std::string& prefix, std::size_t index, std::size_t count);

// The --animation FILE of picture index of count: numbered as the prefix is, before the
// extension ("flicker-07.png").
std::string AnimationPath(const std::string& path, std::size_t index, std::size_t count);

// The three files one picture gives, in this order: frame A, frame B, the mix; a prefix naming a
// folder as OutputPrefix.
std::string FramePath(const std::string& prefix, char which);
std::string MixPath(const std::string& prefix);

// --flicker-map's file, PREFIX-flicker.png, named as the others.
std::string FlickerPath(const std::string& prefix);

// --sheet's file, PREFIX-sheet.png, named as the others.
std::string SheetPath(const std::string& prefix);
