% scatterAdd  Add values into an array at 1-based positions, in place.
%
% Usage
%   scatterAdd(TARGET, INDICES, INCREMENTVALUES)
%
%   For k = 1, 2, ..., n in order: TARGET(INDICES(k)) += INCREMENTVALUES(k).
%   A position that occurs several times receives each of its values in
%   turn, as ((TARGET(p) + v1) + v2) + ...
%
% Inputs
%   TARGET           double array of any shape, full and real. Position p
%                    names its p-th element in column order, TARGET(p).
%   INDICES          double vector, 1-by-n or n-by-1, full and real: the
%                    positions, each truncated toward zero (2.9 names
%                    element 2), from 1 to numel(TARGET).
%   INCREMENTVALUES  double vector, 1-by-n or n-by-1, full and real: the
%                    values to add. Its orientation may differ from that of
%                    INDICES.
%   Every argument must be of class double: convert others with double()
%   (an int32 or single TARGET is refused, not converted). Further
%   arguments are ignored. There are no outputs: T = scatterAdd(...) is
%   refused.
%
% Changed in place
%   TARGET only. Elements that no position names keep their values.
%
%   The call returns nothing: it writes into the data of the array you
%   pass, and every variable that shares that data sees the change (after
%   B = T, scatterAdd(T, ...) changes B too). A matrix literal written in a
%   loop or a function body shares its data with the code itself, so
%   writing into it changes the literal for the next run:
%   T = [0 0 0]; scatterAdd(T, 1, 1) in a loop grows T every pass. Build
%   the arrays you pass with zeros, ones or arithmetic (T = zeros(1, 3),
%   then T(2) = 5), not with a literal, nor by assigning a literal to the
%   whole array (T(:) = [0 0 0] shares it too). In Octave a bare range
%   (T = 1:3) is kept as a formula: the call writes into a temporary copy
%   and T keeps its values; (1:3)' and (1:3) + 0 are arrays of their own.
%
%   In Octave a slice that is one contiguous run of T's data shares it, so
%   scatterAdd(T(2:4), 1, 1) changes T(2); so do T(1:end), T(:), T' of a
%   vector, reshape(T, ...), and for a matrix M(:, 2), M(:, 2:3) and
%   M(1:2, 2). Other slices are copies and the call changes only the copy:
%   M(2, :), M(1:2, 2:3), T([1 3]), T(1:2:5), a single element T(2), M' of
%   a matrix, and T + 0. To change part of an array, pass the whole array
%   with positions; to keep it unchanged, pass T + 0.
%
% Errors
%   Each is raised under the identifier regionfuse:scatterAdd:<name>,
%   with the text in quotes, in the order of the checks. Octave puts the
%   function name and a colon in front of the text.
%   outputRequested  "scatterAdd returns nothing: it changes its arguments in place !"
%       the call asks for an output; checked first
%   wrongArgumentCount  "Wrong number of input arguments !"
%       fewer than 3 arguments
%   sizeMismatch  "INDICES and INCREMENTVALUES must be of the same size !"
%       their element counts differ (checked before their shapes)
%   indicesNotVector  "INDICES must be a vector (1xN or Nx1) !"
%   incrementValuesNotVector  "INCREMENTVALUES must be a vector (1xN or Nx1) !"
%       neither 1 row nor 1 column (a 0-by-0 array included)
%   invalidDataTypes  "Invalid data types !"
%       TARGET, INDICES or INCREMENTVALUES is not of class double
%   sparseArgument  "TARGET must not be sparse !"
%       or INDICES or INCREMENTVALUES, named so
%   tooManyRowsOrColumns  "INDICES has more than 2^31 - 1 rows or columns !"
%       or INCREMENTVALUES
%   complexArgument  "INCREMENTVALUES must not be complex !"
%       or TARGET or INDICES, also with an imaginary part of 0
%   badPosition  "INDICES(k) is not a position of TARGET from 1 to N !"
%       a position outside 1 to numel(TARGET), NaN and Inf included
%   Every check runs before the first addition, so a failed call leaves
%   TARGET unchanged, with one exception: when TARGET is also passed as
%   INDICES or INCREMENTVALUES (or shares its data with one of them), the
%   additions can change the positions and values still to come. Each
%   position is then checked as it is read, and a call refused at
%   position k keeps the additions made before k: with T = [2; 1],
%   scatterAdd(T, T, [5; 0]) makes T(2) = 6, then refuses position 2.
%
% Example
%   T = zeros(2, 3);
%   scatterAdd(T, [2 2 2 5], [1 2 3 10]);
%   T   % T(2) is 1 + 2 + 3 = 6; T(5), row 1 of column 3, is 10
%
% See also fuseAlikeRegions, fuseMinorRegions, fuseQuotaRegions, scoreLinks.
