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
%   TARGET           double array of any shape, full. Position p names its
%                    p-th element in column order, TARGET(p).
%   INDICES          double vector, 1-by-n or n-by-1: the positions, each
%                    truncated toward zero (2.9 names element 2), from 1
%                    to numel(TARGET).
%   INCREMENTVALUES  double vector, 1-by-n or n-by-1: the values to add.
%                    Its orientation may differ from that of INDICES.
%   Further arguments are ignored. There are no outputs.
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
% Errors (Octave puts the function name and a colon in front)
%   "Wrong number of input arguments !"
%       fewer than 3 arguments
%   "INDICES and INCREMENTVALUES must be of the same size !"
%       their element counts differ (checked before their shapes)
%   "INDICES must be a vector (1xN or Nx1) !"
%   "INCREMENTVALUES must be a vector (1xN or Nx1) !"
%       neither 1 row nor 1 column (a 0-by-0 array included)
%   "Invalid data types !"
%       TARGET, INDICES or INCREMENTVALUES is not of class double
%   Also refused: a sparse argument ("TARGET must not be sparse !" and so
%   on), a complex TARGET ("TARGET must not be complex !"), and a
%   position outside 1 to numel(TARGET), NaN included
%   ("INDICES(k) is not a position of TARGET from 1 to N !").
%   Every check runs before the first addition, so a failed call leaves
%   TARGET unchanged.
%
% Example
%   T = zeros(2, 3);
%   scatterAdd(T, [2 2 2 5], [1 2 3 10]);
%   T   % T(2) is 1 + 2 + 3 = 6; T(5), row 1 of column 3, is 10
%
% See also fuseAlikeRegions, fuseMinorRegions, fuseQuotaRegions, scoreLinks.
