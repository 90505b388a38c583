function EDGES = region_neighbours(labels, count)
% REGION_NEIGHBOURS  One EDGES row (weight 0) for every pair of regions that
%   touch along y, x or t in LABELS (height x width x frames, 1 to COUNT).
%   Frame by frame, so that no temporary spans the whole volume.
[H, W, T] = size(labels);
pairs = cell(T, 1);
for t = 1:T
  f = labels(:, :, t);
  a = [reshape(f(1:H - 1, :), [], 1); reshape(f(:, 1:W - 1), [], 1)];
  b = [reshape(f(2:H, :), [], 1); reshape(f(:, 2:W), [], 1)];
  if t < T
    a = [a; f(:)];
    b = [b; reshape(labels(:, :, t + 1), [], 1)];
  end
  pairs{t} = unique_edges(a, b, count);
end
pairs = cat(1, zeros(0, 3), pairs{:});
EDGES = unique_edges(pairs(:, 1), pairs(:, 2), count);
end
