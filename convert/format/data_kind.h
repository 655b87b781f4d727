#pragma once

namespace korvel {

// The kind of data in a source list. It selects the database type code and the
// column at which a record line's text begins. `Other` has no text column.
enum class DataKind { Birthday, Anniversary, Other };

}  // namespace korvel
