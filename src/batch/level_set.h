// The batch commands' names for the set as read and its rows, which the set core in levels/ holds.
#pragma once
#include "levels/row_codec.h"
#include "levels/set_image.h"

namespace batch {

using levels::BestScoresImage;
using levels::EntryFor;
using levels::FileImage;
using levels::LayoutImage;
using levels::LevelSet;
using levels::MoveFileEntry;
using levels::MoveFileLevel;
using levels::ReadLevelSet;
using levels::ReadLevelSetByName;
using levels::ScoreboardImage;
using levels::SetNames;

using levels::BoardCell;
using levels::BoardRow;
using levels::CellsOf;
using levels::ColourCode;
using levels::DecodedRow;
using levels::DecodeRow;
using levels::DescribeFault;
using levels::EncodeShapes;
using levels::Printable;
using levels::RowFault;
using levels::Shape;

}  // namespace batch
