function [edge_sums, inner_sums] = boundary_contrast(labels, count, video, sigma, EDGES)
% BOUNDARY_CONTRAST  How sharply the regions of LABELS (height x width x
%   frames, 1 to COUNT) differ from their neighbours where they meet, and
%   from themselves inside, in the smoothed L*a*b* colour / 100 of VIDEO
%   (height x width x 3 x frames, RGB in [0, 1]; Gaussian of SIGMA pixels,
%   as the voxel features).
%   EDGE_SUMS(k, :) = [sum, number] of the colour distances of the pixel
%   pairs (4-connected within a frame) that straddle the two regions of
%   EDGES(k, :), the rows of region_neighbours; INNER_SUMS(r, :) the same
%   over the pairs inside region r. Sums rather than means: when regions
%   unite, both add up (region_contrast), and an edge that becomes internal
%   moves into its region's inner sums. Pairs across time are left out: on
%   a moving texture they measure the motion, not a boundary. With VIDEO
%   empty only the pairs are counted (the sums stay 0), at a tenth of the
%   time: the colour of every frame is what costs.
[H, W, T] = size(labels);
keys = EDGES(:, 1) * (count + 1) + EDGES(:, 2);
edge_sums = zeros(size(EDGES, 1), 2);
inner_sums = zeros(count, 2);
for t = 1:T
  f = labels(:, :, t);
  a = [reshape(f(1:H - 1, :), [], 1); reshape(f(:, 1:W - 1), [], 1)];
  b = [reshape(f(2:H, :), [], 1); reshape(f(:, 2:W), [], 1)];
  if isempty(video)
    d = zeros(numel(a), 1);
  else
    colour = reshape(rgb_to_lab(reshape(smooth_frames(video(:, :, :, t), sigma), [], 3)) / 100, H, W, 3);
    dy = reshape(colour(2:H, :, :) - colour(1:H - 1, :, :), [], 3);
    dx = reshape(colour(:, 2:W, :) - colour(:, 1:W - 1, :), [], 3);
    d = sqrt(sum([dy; dx] .^ 2, 2));
  end
  same = a == b;
  inner_sums = inner_sums + [accumarray(a(same), d(same), [count 1]), ...
                             accumarray(a(same), 1, [count 1])];
  low = min(a(~same), b(~same));
  high = max(a(~same), b(~same));
  [~, row] = ismember(low * (count + 1) + high, keys);
  edge_sums = edge_sums + [accumarray(row, d(~same), [size(EDGES, 1) 1]), ...
                           accumarray(row, 1, [size(EDGES, 1) 1])];
end
end
