function level = weight_levels(w)
% WEIGHT_LEVELS  The level of each edge weight W (0 or more, Inf or NaN) on
%   a grid of about 1.5 % steps: the binary exponent and the first 6 bits of
%   the fraction, read from the bits of the double. Levels never fall as a
%   weight rises; 0 is level 0, Inf and NaN come last. The voxel stage walks
%   the edges level by level, each level's edges in the order of their
%   first voxel: neighbouring edges one after the other keep the merging's
%   lookups close together in memory, and a level needs no comparison of
%   its weights.
%
%   The level is the top 18 bits of the double, the top 18 of its upper
%   32-bit word: that word as a double, divided by 2^14 and floored, is
%   exact, and Octave's arithmetic on doubles is much faster than its
%   shifts of 64-bit integers.
persistent high_word
if isempty(high_word)
  [~, ~, endian] = computer();
  high_word = 1 + (endian == 'L');      % where the upper word of each pair lies
end
words = typecast(w(:), 'uint32');
level = floor(double(words(high_word:2:end)) / 2^14);
end
