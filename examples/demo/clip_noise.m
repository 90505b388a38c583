function u = clip_noise(sz, seed)
% CLIP_NOISE  Uniform numbers in [0, 1) of size SZ, fixed by SEED.
%   A counter-based hash of each element's index, in exact integer double
%   arithmetic, so that the same SEED gives the same numbers in Octave and in
%   MATLAB and no global random state is touched.
n = prod(sz);
x = mod((1:n)' + 40503 * mod(seed, 2^20), 2^32);
for pass = 1:3
  x = mod(x * 69069 + 1013904223, 2^32);   % products stay below 2^53: exact
  x = bitxor(x, floor(x / 2^15));
end
u = reshape(x / 2^32, [sz 1]);
end
